#pragma once
// Reading pictures from PNG, JPEG and BMP files, with a message naming the file and the
// fault for everything that is not a whole, non-empty picture.
#include <cstdint>
#include <string>
#include <vector>

#include "rgb_image.h"

namespace tubeoff::cli {

// The whole file; throws CliError when it cannot be opened or read.
std::vector<std::uint8_t> readWholeFile(const std::string& path);

// Decodes the picture (alpha, if any, is dropped; grey becomes RGB). Throws CliError for
// a missing or unreadable file, a file that is not a PNG, JPEG or BMP picture, a
// truncated or corrupt one, a picture of zero width or height, or one wider or taller
// than kMaxPictureSide.
RgbImage loadPicture(const std::string& path);

}  // namespace tubeoff::cli
