#pragma once
// Frame memory layout shared by the three frames of one apply call: 24-bit pixels,
// rows padded to a multiple of four bytes.
#include <cstdint>

#include "tubeoff/work_area.h"

namespace tubeoff {

// ((3 * frameWidth + 3) / 4) * 4, truncating division; 4, 12, 16, 2160 for 1, 4, 5, 720.
std::int32_t rowStrideFor(std::int32_t frameWidth);

// originY * rowStride + 3 * originX: where the rectangle's first pixel lies in each frame.
std::int64_t rectangleOffset(std::int32_t originX, std::int32_t originY, std::int32_t rowStride);

// Builds the WorkArea for frames whose pixel data start at the given addresses.
WorkArea makeWorkArea(std::uint8_t* output, const std::uint8_t* sourceA, const std::uint8_t* sourceB,
                      std::int32_t frameWidth, std::int32_t originX, std::int32_t originY,
                      std::int32_t width, std::int32_t height);

}  // namespace tubeoff
