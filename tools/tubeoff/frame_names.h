#pragma once
// Names of a preview's frames (their progress: tubeoff/sequence/frame_progress.h).
#include <cstdint>
#include <string>

namespace tubeoff::cli {

// "frame-0007.png" for index 7 and extension "png".
std::string frameFileName(std::int32_t index, const std::string& extension);

// The printf-style pattern of frameFileName inside folder, '%' in the folder escaped.
std::string frameFilePattern(const std::string& folder, const std::string& extension);

}  // namespace tubeoff::cli
