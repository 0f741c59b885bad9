#pragma once
// Pictures in and out of frame memory. Frame memory holds three bytes B, G, R per pixel
// (a Windows bitmap's order), rows rowStride bytes apart (rowStrideFor(width), padded to
// four bytes); bottom-up, row 0 holds the picture's bottom line, as the host application
// keeps its frames; top-down, row 0 holds the top line. A picture buffer is what image
// files and other programs hold: the top line first, rows packed without padding.
#include <cstdint>

namespace tubeoff {

enum class RowOrder { BottomUp, TopDown };

// A picture buffer's pixels: three bytes R, G, B, or four bytes R, G, B, A.
enum class PictureFormat { Rgb, Rgba };

// Writes every pixel of the frame from the width x height picture; the row padding is
// left as it is, and alpha is not read.
void pictureToFrameMemory(const std::uint8_t* picture, PictureFormat format, std::int32_t width,
                          std::int32_t height, std::uint8_t* frame, std::int32_t rowStride, RowOrder order);

// Writes every pixel of the width x height picture from the frame; alpha is 255.
void frameMemoryToPicture(const std::uint8_t* frame, std::int32_t rowStride, RowOrder order, std::int32_t width,
                          std::int32_t height, std::uint8_t* picture, PictureFormat format);

}  // namespace tubeoff
