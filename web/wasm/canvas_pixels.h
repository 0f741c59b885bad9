#pragma once
// A canvas's pixels (R, G, B, A, top line first) and the packed RGB pictures the
// resampler works on, either way.
#include <cstddef>
#include <cstdint>

namespace tubeoff::web {

void rgbaToRgb(const std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t* rgb);  // alpha dropped
void rgbToRgba(const std::uint8_t* rgb, std::size_t pixelCount, std::uint8_t* rgba);  // alpha 255

}  // namespace tubeoff::web
