#pragma once
// Encoding output files in memory: PNG from a picture, and BMP whose pixel array is the
// frame memory itself, byte for byte.
#include <cstdint>
#include <vector>

#include "tubeoff/pictures/frame_memory.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

std::vector<std::uint8_t> encodePng(const RgbImage& picture);

// A 24-bit uncompressed BMP: 14-byte file header, 40-byte info header, then
// frame.bytes unchanged. A bottom-up frame gets a positive height; a top-down frame a
// negative one, which is how BMP marks rows stored top line first.
std::vector<std::uint8_t> encodeBmp(const FrameMemory& frame, RowOrder order);

}  // namespace tubeoff::pictures
