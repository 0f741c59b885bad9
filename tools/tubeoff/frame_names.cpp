/*
 * Builds frame file names and the matching pattern from one shared format, so the two cannot drift
 * apart.
 */
#include "frame_names.h"

#include <cstdio>

#include "options.h"

namespace tubeoff::cli {

namespace {
constexpr const char* kFrameNameFormat = "frame-%04d.";
static_assert(kMaxFrames <= 10000, "frame numbers have four digits");
}  // namespace

std::string frameFileName(std::int32_t index, const std::string& extension)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, kFrameNameFormat, static_cast<int>(index));
    return buffer + extension;
}

std::string frameFilePattern(const std::string& folder, const std::string& extension)
{
    std::string escaped;
    for (char c : folder) {
        escaped += c;
        // A folder "50%" becomes "50%%", which a printf-style reader turns back into "50%".
        if (c == '%') escaped += '%';
    }
    return escaped + "/" + kFrameNameFormat + extension;
}

}  // namespace tubeoff::cli
