/*
 * Reads numbers and sizes from text strictly and writes floats back as short text. The parsers
 * return an empty optional or false instead of throwing, so the caller words the error. allDigits
 * is the gate for whole numbers, for both sides of a size and for the parts of a decimal, which
 * keeps signs, spaces and exponents out; parseFloat lets strtof decide the form instead.
 */
#include "number_parsing.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tubeoff::cli {

namespace {
bool allDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // may hold.
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Compares the bits, so that -0 and 0 differ, which == would not notice.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

std::optional<float> parseFloat(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // An unread tail, as in "0.5x", leaves end short of the text's end.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseWholeNumber(const std::string& text)
{
    constexpr std::size_t kMaxDigits = 18;  // stays below 2^63
    if (!allDigits(text) || text.size() > kMaxDigits) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

std::optional<pictures::PictureSize> parseSize(const std::string& text)
{
    // Splits at the first x; in "1x2x3" the height is "2x3", which is not all digits and fails.
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return std::nullopt;
    const auto width = parseWholeNumber(text.substr(0, cross));
    const auto height = parseWholeNumber(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    if (*width < 1 || *width > pictures::kMaxPictureSide || *height < 1 || *height > pictures::kMaxPictureSide) return std::nullopt;
    return pictures::PictureSize{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
}

bool isPositiveDecimal(const std::string& text, double max)
{
    const std::size_t dot = text.find('.');
    const bool wellFormed = dot == std::string::npos
                                ? allDigits(text)
                                : allDigits(text.substr(0, dot)) && allDigits(text.substr(dot + 1));
    if (!wellFormed) return false;
    const double value = std::strtod(text.c_str(), nullptr);
    return value > 0.0 && value <= max;
}

std::string shortestText(float value)
{
    char buffer[32];
    constexpr int kMaxFloatDigits = 9;  // always enough to read back a float exactly
    // Tries the fewest digits first: 0.1f already reads back from "0.1" on the first pass.
    for (int digits = 1; digits < kMaxFloatDigits; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (sameFloat(std::strtof(buffer, nullptr), value)) return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.*g", kMaxFloatDigits, static_cast<double>(value));
    return buffer;
}

}  // namespace tubeoff::cli
