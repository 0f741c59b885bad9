#pragma once
// Numbers on the command line: each accepted only when the whole text is the number.
#include <cstdint>
#include <optional>
#include <string>

#include "tubeoff/pictures/picture_limits.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::cli {

// A 32-bit float as strtof reads it in the C locale: decimal or hexadecimal, "nan",
// "inf", "infinity", either sign; values beyond the float range become infinity or
// zero. Leading or trailing spaces and anything left unread make it malformed.
std::optional<float> parseFloat(const std::string& text);

// Decimal digits only, at most 18 of them.
std::optional<std::int64_t> parseWholeNumber(const std::string& text);

// "WIDTHxHEIGHT", both whole numbers from 1 to kMaxPictureSide.
std::optional<pictures::PictureSize> parseSize(const std::string& text);

// Digits with an optional fractional part ("25", "29.97"), above 0 and at most max.
bool isPositiveDecimal(const std::string& text, double max);

// The shortest decimal text that reads back as the same float ("0.5", "0.020408163").
std::string shortestText(float value);

}  // namespace tubeoff::cli
