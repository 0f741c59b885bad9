#pragma once
// Pictures laid out as the host lays out its frames: 24-bit pixels with the bytes B, G,
// R (a Windows bitmap's order), rows padded to a multiple of four bytes. Bottom-up by
// default: row 0, at the lowest address, holds the picture's bottom line; top-down puts
// the picture's top line in row 0. The effect treats a pixel's three bytes alike, so
// the byte order only matters when converting from and to image files.
#include <cstdint>
#include <vector>

#include "tubeoff/pictures/rgb_image.h"
#include "tubeoff/frame_conversion.h"

namespace tubeoff::pictures {

using tubeoff::RowOrder;

struct FrameMemory {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;          // rowStrideFor(width)
    std::vector<std::uint8_t> bytes;  // stride * height, padding bytes zero
};

// A zeroed frame of the given size.
FrameMemory blankFrame(std::int32_t width, std::int32_t height);

FrameMemory toFrameMemory(const RgbImage& picture, RowOrder order);

// Writes the picture held by frame into picture, which must have the frame's size.
void fromFrameMemory(const FrameMemory& frame, RowOrder order, RgbImage& picture);

}  // namespace tubeoff::pictures
