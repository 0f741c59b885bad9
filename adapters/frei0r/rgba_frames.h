#pragma once
// The adapter's view of a frei0r host's frames, and their way into and out of the
// effect's frame memory.
//
// A frei0r RGBA8888 frame: width x height pixels of four bytes R, G, B, A, the top line
// first, rows width * 4 bytes apart. The effect's frame memory (as its Windows host keeps
// it): three bytes B, G, R per pixel, rows rowStride bytes apart (padded to four bytes),
// the picture's bottom line at row 0. Mapping through it keeps the picture the right way
// up, so the transition looks exactly as it does in the Windows host.
#include <cstdint>

namespace tubeoff::frei0r {

// Writes every pixel of the 24-bit frame; the row padding is left as it is.
void rgbaToFrameMemory(const std::uint32_t* rgba, std::int32_t width, std::int32_t height, std::uint8_t* frame,
                       std::int32_t rowStride);

// Writes every pixel of the RGBA frame, alpha 255.
void frameMemoryToRgba(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::int32_t rowStride,
                       std::uint32_t* rgba);

}  // namespace tubeoff::frei0r
