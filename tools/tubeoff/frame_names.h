#pragma once
// Names and progress values of a preview's frames.
#include <cstdint>
#include <string>

namespace tubeoff::cli {

// Frame i of count shows i / (count - 1), divided in double and rounded to the nearest
// float: 0 for the first frame, 1 for the last. count is at least 2.
float frameProgress(std::int32_t index, std::int32_t count);

// "frame-0007.png" for index 7 and extension "png".
std::string frameFileName(std::int32_t index, const std::string& extension);

// The printf-style pattern of frameFileName inside folder, '%' in the folder escaped.
std::string frameFilePattern(const std::string& folder, const std::string& extension);

}  // namespace tubeoff::cli
