/*
 * Turns a number of seconds into text such as 1:05.250, with an hours field from 3600 seconds up
 * and a question mark for infinities and NaN.
 */
#include <cmath>
#include <cstdio>

#include "tubeoff/mix.h"

namespace tubeoff::media {

std::string clockText(double seconds)
{
    if (!std::isfinite(seconds)) return "?";
    const double whole = std::floor(seconds < 0.0 ? -seconds : seconds);
    const double millis = std::floor(((seconds < 0.0 ? -seconds : seconds) - whole) * 1000.0 + 0.5);
    constexpr double kMostSeconds = 1e12;
    // Capped first, since casting a double beyond long long's range is undefined.
    const auto total = static_cast<long long>(whole < kMostSeconds ? whole : kMostSeconds);
    long long ms = static_cast<long long>(millis);
    long long s = total;
    // Rounding can fill the second: 59.9996 gives 59 and 1000 ms, carried here to 1:00.000.
    if (ms >= 1000) {
        ms -= 1000;
        ++s;
    }
    char text[64];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", seconds < 0.0 ? "-" : "", s / 3600,
                      (s / 60) % 60, s % 60, ms);
    } else {
        std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", seconds < 0.0 ? "-" : "", s / 60, s % 60, ms);
    }
    return text;
}

}  // namespace tubeoff::media
