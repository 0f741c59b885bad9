#pragma once
// Conversions between the pixels of pictures and canvases (R, G, B[, A], top line first,
// rows packed) and frame memory as the host lays it out (B, G, R, row 0 the picture's
// bottom line, rows padded to four bytes with zeros).
#include <cstddef>
#include <cstdint>

namespace tubeoff::web {

void rgbaToRgb(const std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t* rgb);
void rgbToRgba(const std::uint8_t* rgb, std::size_t pixelCount, std::uint8_t* rgba);  // alpha 255

void rgbToFrame(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, std::uint8_t* frame);
void frameToRgb(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::uint8_t* rgb);
void frameToRgba(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::uint8_t* rgba);

}  // namespace tubeoff::web
