#pragma once
// The kinds of value an option takes, read from its text; each refuses a malformed or
// out-of-range value with a usage error naming the command, the option and the text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "option_table.h"
#include "tubeoff/mix.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::cli {

std::int32_t wholeNumberIn(const OptionValue& value, std::int64_t low, std::int64_t high);
// A 32-bit float as strtof reads it (nan, inf and hexadecimal included).
float floatNumber(const OptionValue& value);
// A time in either of FFmpeg's duration forms, in seconds.
double timeValue(const OptionValue& value);
// A time above 0 seconds.
double positiveTime(const OptionValue& value);
// "N=T": clip number N (from 1) and a time T in either form.
ClipPoint clipPoint(const OptionValue& value);
// A non-empty path or name.
std::string pathValue(const OptionValue& value);
std::string nameValue(const OptionValue& value);
pictures::PictureSize pictureSize(const OptionValue& value);
// The preview's video rate: a decimal number above 0, at most kMaxFps, kept as written.
std::string decimalRate(const OptionValue& value);
// The mix's output rate: "25", "29.97" (as 2997/100) or "30000/1001", at most kMaxFps.
media::Rational frameRate(const OptionValue& value);
// "192k", "1.5M" or "128000" bits per second.
std::int64_t bitRate(const OptionValue& value);

// One of a few words; problem says which ("is not pad, crop or stretch").
template <class T>
T choiceOf(const OptionValue& value, std::initializer_list<std::pair<const char*, T>> choices, const char* problem)
{
    for (const auto& choice : choices) {
        if (value.text == choice.first) return choice.second;
    }
    value.refuse(problem);
}

}  // namespace tubeoff::cli
