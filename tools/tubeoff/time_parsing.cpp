/*
 * Parses a time into whole microseconds, trying the clock form first and the plain number with an
 * optional unit second. The helpers move a shared position through the text, and clockSeconds
 * moves the caller's only on success, so the second attempt starts at the same character. What
 * follows the whole part is then read as a fraction and a suffix, and whatever is left
 * unrecognised makes the text malformed.
 */
#include "time_parsing.h"

#include <cctype>

namespace tubeoff::cli {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
// A whole part of 10^9 s is 10^15 microseconds, well inside 64 bits.
constexpr std::int64_t kMostSeconds = 1000000000;
constexpr std::size_t kMostSideDigits = 2;  // minutes and seconds of the clock form
constexpr std::int64_t kSixty = 60;
constexpr int kFractionDigits = 6;

bool digitAt(const std::string& text, std::size_t at)
{
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0;
}

// Digits from at (at most most of them, 0 for any number), as long as the value stays
// within kMostSeconds; nullopt when there are none or too many.
std::optional<std::int64_t> digitsFrom(const std::string& text, std::size_t& at, std::size_t most)
{
    const std::size_t start = at;
    std::int64_t value = 0;
    while (digitAt(text, at) && (most == 0 || at - start < most)) {
        value = value * 10 + (text[at] - '0');
        // Checked after each digit, so a long run of digits is refused before value can overflow.
        if (value > kMostSeconds) return std::nullopt;
        ++at;
    }
    if (at == start) return std::nullopt;
    return value;
}

// [HH:]MM:SS from the start of text, in whole seconds; nullopt unless it is one.
std::optional<std::int64_t> clockSeconds(const std::string& text, std::size_t& at)
{
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    std::size_t i = at;
    std::size_t firstDigits = 0;
    for (;;) {
        const std::size_t most = count == 0 ? 0 : kMostSideDigits;
        const std::size_t from = i;
        const auto part = digitsFrom(text, i, most);
        // The count test refuses a fourth part, as in "1:2:3:4", before it could be written past
        // the end of parts.
        if (!part || count == 3) return std::nullopt;
        if (count == 0) firstDigits = i - from;
        parts[count++] = *part;
        if (i >= text.size() || text[i] != ':') break;
        ++i;
    }
    if (count < 2) return std::nullopt;
    // The last two parts are minutes and seconds, of at most two digits each.
    const std::int64_t hours = count == 3 ? parts[0] : 0;
    const std::int64_t minutes = parts[count - 2];
    const std::int64_t seconds = parts[count - 1];
    // The first part may have any number of digits only when it is hours: "100:00:00" is accepted,
    // "100:00" is not.
    if (count == 2 && firstDigits > kMostSideDigits) return std::nullopt;
    if (minutes >= kSixty || seconds >= kSixty) return std::nullopt;
    // "1:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723.
    const std::int64_t total = (hours * kSixty + minutes) * kSixty + seconds;
    if (total > kMostSeconds) return std::nullopt;
    at = i;
    return total;
}

}  // namespace

std::optional<std::int64_t> parseTimeMicroseconds(const std::string& text)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) at = 1;
    bool clock = true;
    auto whole = clockSeconds(text, at);
    if (!whole) {
        clock = false;
        whole = digitsFrom(text, at, 0);
        if (!whole) return std::nullopt;
    }
    std::int64_t fraction = 0;  // microseconds
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::int64_t scale = kMicrosecondsPerSecond;
        for (int d = 0; d < kFractionDigits && digitAt(text, at); ++d, ++at) {
            // Each digit is worth a tenth of the one before: ".25" adds 2 * 100000 and 5 * 10000,
            // making 250000.
            scale /= 10;
            fraction += scale * (text[at] - '0');
        }
        while (digitAt(text, at)) ++at;
    }
    std::int64_t micro = *whole * kMicrosecondsPerSecond + fraction;
    const std::string suffix = text.substr(at);
    if (!suffix.empty()) {
        // Units belong to the plain form only. This also refuses "1:234", where the two-digit
        // limit leaves the "4" behind as a suffix.
        if (clock) return std::nullopt;
        if (suffix == "ms") {
            // The fraction was scaled as parts of a second, so it shrinks by 1000 here: "1.5ms"
            // gives 1000 + 500 = 1500.
            micro = *whole * 1000 + fraction / 1000;
        } else if (suffix == "us") {
            // A fraction of a microsecond is below the resolution kept, so it is dropped.
            micro = *whole;
        } else if (suffix != "s") {
            return std::nullopt;
        }
    }
    return negative ? -micro : micro;
}

std::optional<double> parseTime(const std::string& text)
{
    const auto micro = parseTimeMicroseconds(text);
    if (!micro) return std::nullopt;
    return static_cast<double>(*micro) / static_cast<double>(kMicrosecondsPerSecond);
}

}  // namespace tubeoff::cli
