/*
 * Describes top-down RGBA frames as a bottom-up work area without moving a pixel: each pointer
 * goes to the last line and the stride is negative. The result points into the caller's buffers,
 * so they must outlive it.
 */
#include "rgba_frames.h"

#include <cstddef>

namespace tubeoff::frei0r {

namespace {
// The first byte of a frame's bottom line.
template <typename Byte, typename Pixel>
Byte* bottomLine(Pixel* frame, std::int32_t width, std::int32_t height)
{
    const auto lineBytes = static_cast<std::ptrdiff_t>(width) * kOpaquePixelBytes;
    // In a 4 x 3 frame a line is 16 bytes, so this is byte 32; stepping by -16 reaches 16, then 0.
    return reinterpret_cast<Byte*>(frame) + static_cast<std::ptrdiff_t>(height - 1) * lineBytes;
}
}  // namespace

WorkArea rgbaWorkArea(std::uint32_t* output, const std::uint32_t* clipA, const std::uint32_t* clipB,
                      std::int32_t width, std::int32_t height)
{
    return WorkArea{bottomLine<std::uint8_t>(output, width, height),
                    bottomLine<const std::uint8_t>(clipA, width, height),
                    bottomLine<const std::uint8_t>(clipB, width, height),
                    -kOpaquePixelBytes * width,
                    width,
                    height,
                    kOpaquePixelBytes};
}

}  // namespace tubeoff::frei0r
