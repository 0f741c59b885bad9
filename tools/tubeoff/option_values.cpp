/*
 * Turns the text of an option into a typed value, or stops with a usage error. The parsers in the
 * unnamed namespace return nullopt for bad text and know nothing of the command. The public
 * functions call them, or the shared number and time parsers, and turn a nullopt into a message
 * through OptionValue. Since refuse does not return, each optional can be dereferenced right after
 * its check.
 */
#include "option_values.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "cli_error.h"
#include "number_parsing.h"
#include "time_parsing.h"
#include "tubeoff/pictures/picture_limits.h"

namespace tubeoff::cli {

namespace {

constexpr std::int64_t kMostAudioBitrate = 10000000;
constexpr std::int64_t kMostRateTerm = 1000000;  // numerator and denominator of a rate
constexpr std::size_t kMostRateFractionDigits = 6;
// Bounds the number as typed, before parseBitrate multiplies it by its suffix.
constexpr double kMostDecimal = 1e9;

// Digits with an optional fraction, and no sign.
std::optional<double> parseDecimal(const std::string& text)
{
    bool digits = false;
    bool dot = false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." or an empty text gets through the loop without a digit and stops here, while "5."
    // and ".5" go on.
    if (!digits) return std::nullopt;
    // The loop has let through nothing but digits and one dot, so strtod never meets the signs,
    // exponents, hexadecimal, inf or nan it would accept. A very long run of digits can still
    // overflow to infinity, which the next check refuses.
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(value) > kMostDecimal) return std::nullopt;
    return value;
}

// Gives the rate as two whole terms rather than a rounded double. No reduction is done here:
// "50/2" is passed on as 50 and 2.
std::optional<media::Rational> parseRate(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const auto num = parseWholeNumber(text.substr(0, slash));
        const auto den = parseWholeNumber(text.substr(slash + 1));
        if (!num || !den || *num < 1 || *den < 1 || *num > kMostRateTerm || *den > kMostRateTerm) return std::nullopt;
        // Both terms are at least 1 by now, so the division is defined. "1000000/1000" is exactly
        // the limit and passes.
        if (static_cast<double>(*num) / static_cast<double>(*den) > kMaxFps) return std::nullopt;
        return media::Rational{*num, *den};
    }
    if (!isPositiveDecimal(text, kMaxFps)) return std::nullopt;
    const std::size_t dot = text.find('.');
    std::string digits = text;
    std::int64_t den = 1;
    if (dot != std::string::npos) {
        const std::string fraction = text.substr(dot + 1);
        if (fraction.size() > kMostRateFractionDigits) return std::nullopt;
        // Dropping the dot multiplies the number by ten per fraction digit, and den grows by the
        // same factor: "23.976" gives 23976 over 1000. Six fraction digits and a rate of at most
        // 1000 keep the numerator within 1000000000, so kMostRateTerm is not applied to this form.
        digits = text.substr(0, dot) + fraction;
        for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
    }
    const auto num = parseWholeNumber(digits);
    if (!num || *num < 1) return std::nullopt;
    return media::Rational{*num, den};
}

std::optional<std::int64_t> parseBitrate(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    double scale = 1.0;
    std::string number = text;
    const char last = text.back();
    if (last == 'k' || last == 'K') scale = 1e3;
    if (last == 'm' || last == 'M') scale = 1e6;
    // A lone "k" leaves an empty number, which parseDecimal refuses.
    if (scale != 1.0) number.pop_back();
    const auto value = parseDecimal(number);
    if (!value) return std::nullopt;
    // Rounds to the nearest bit, halves upward: "0.0625k" is 62.5 and gives 63, while "0.4" gives
    // 0 and is refused below. The range check comes before the cast, so the conversion cannot
    // overflow.
    const double bits = std::floor(*value * scale + 0.5);
    if (bits < 1.0 || bits > static_cast<double>(kMostAudioBitrate)) return std::nullopt;
    return static_cast<std::int64_t>(bits);
}

}  // namespace

void OptionValue::refuse(const std::string& problem) const
{
    usageError(command + ": " + option + ": " + quoted(text) + " " + problem);
}

void OptionValue::refuseWithoutText(const std::string& problem) const
{
    usageError(command + ": " + option + ": " + problem);
}

// Both bounds are inclusive and must themselves fit in 32 bits, because the result is narrowed
// after the check.
std::int32_t wholeNumberIn(const OptionValue& value, std::int64_t low, std::int64_t high)
{
    const auto number = parseWholeNumber(value.text);
    if (!number) value.refuse("is not a whole number");
    if (*number < low || *number > high) {
        value.refuse("is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    return static_cast<std::int32_t>(*number);
}

float floatNumber(const OptionValue& value)
{
    const auto number = parseFloat(value.text);
    if (!number) value.refuse("is not a number");
    return *number;
}

double timeValue(const OptionValue& value)
{
    const auto seconds = parseTime(value.text);
    if (!seconds) value.refuse(std::string("is not a time (") + kTimeForms + ")");
    return *seconds;
}

double positiveTime(const OptionValue& value)
{
    const double seconds = timeValue(value);
    // The negated comparison refuses a NaN as well as zero and negative times.
    if (!(seconds > 0.0)) value.refuse("must be above 0 seconds");
    return seconds;
}

// "2=1:05.5" gives clip 2 and 65.5 seconds. Whether clip 2 exists is left to checkComplete, which
// runs once the clips are known.
ClipPoint clipPoint(const OptionValue& value)
{
    constexpr std::int64_t kMostClips = 1000000;
    const std::size_t equals = value.text.find('=');
    const std::string number = value.text.substr(0, equals);
    const auto clip = parseWholeNumber(number);
    // A missing '=' has to be caught here: equals + 1 would wrap round to 0 and the whole text
    // would be read as the time.
    if (equals == std::string::npos || !clip || *clip < 1 || *clip > kMostClips) {
        value.refuse("is not N=T: a clip's number (1 for the first) and a time in it, such as 2=1:05.5");
    }
    const auto seconds = parseTime(value.text.substr(equals + 1));
    if (!seconds) value.refuse(std::string("does not end in a time (") + kTimeForms + ")");
    if (*seconds < 0.0) value.refuse("is before the clip's start");
    return ClipPoint{*clip, *seconds};
}

std::string pathValue(const OptionValue& value)
{
    if (value.text.empty()) value.refuseWithoutText("empty path");
    return value.text;
}

std::string nameValue(const OptionValue& value)
{
    if (value.text.empty()) value.refuseWithoutText("empty name");
    return value.text;
}

pictures::PictureSize pictureSize(const OptionValue& value)
{
    const auto size = parseSize(value.text);
    if (!size) {
        value.refuse("is not WIDTHxHEIGHT with sides from 1 to " + std::to_string(pictures::kMaxPictureSide) +
                     " (for example 720x480)");
    }
    return *size;
}

// Returns the text itself, so no digits are lost to rounding. Unlike frameRate, it has no branch
// for a fraction.
std::string decimalRate(const OptionValue& value)
{
    if (!isPositiveDecimal(value.text, kMaxFps)) {
        value.refuse("is not a frame rate (a decimal number above 0, at most 1000)");
    }
    return value.text;
}

media::Rational frameRate(const OptionValue& value)
{
    const auto rate = parseRate(value.text);
    if (!rate) value.refuse("is not a frame rate (25, 29.97 or 30000/1001; above 0, at most 1000)");
    return *rate;
}

std::int64_t bitRate(const OptionValue& value)
{
    const auto bits = parseBitrate(value.text);
    if (!bits) value.refuse("is not a bit rate (such as 192k or 128000, at most 10M)");
    return *bits;
}

}  // namespace tubeoff::cli
