#pragma once
// The working rectangle as every renderer sees it.
//
// Component k (0..2) of pixel (x, y) lies at row0 + y * rowStride + pixelBytes * x + k in
// each of the three frames. Rows are counted from row 0, the row at the row-0 address; the
// stride is negative where row 0 is the last line of the buffer (a top-down frame drawn as
// the host's bottom-up one). Pixels of three bytes are the Windows host's layout; pixels of
// four bytes (RGBA8888 frames) carry a fourth byte that renderers write as 255 in the output
// and whose value in the sources never matters. The three colour bytes of a pixel are
// treated alike, and come out the same in either layout.
// The frames belong to the caller; renderers write only the rectangle's pixels of the
// output frame and only read the sources.
#include <cstddef>
#include <cstdint>

namespace tubeoff {

// Bytes of a pixel: the host's three colour bytes, or those and an opaque fourth byte.
inline constexpr std::int32_t kPackedPixelBytes = 3;
inline constexpr std::int32_t kOpaquePixelBytes = 4;
// The fourth byte of every output pixel of four bytes.
inline constexpr std::uint8_t kOpaqueByte = 255;

struct WorkArea {
    std::uint8_t* outputRow0;
    const std::uint8_t* sourceARow0;
    const std::uint8_t* sourceBRow0;
    std::int32_t rowStride;  // bytes from one row to the next, of either sign
    std::int32_t width;
    std::int32_t height;
    std::int32_t pixelBytes = kPackedPixelBytes;  // kPackedPixelBytes or kOpaquePixelBytes
};

// Byte offset of row y from a frame's row-0 address.
inline std::ptrdiff_t rowOffset(const WorkArea& work, std::int32_t y)
{
    return static_cast<std::ptrdiff_t>(y) * work.rowStride;
}

// Byte offset of pixel x from the start of its row.
inline std::ptrdiff_t pixelOffset(const WorkArea& work, std::int32_t x)
{
    return static_cast<std::ptrdiff_t>(x) * work.pixelBytes;
}

// Width or height minus one, formed without overflow and converted exactly to a double.
inline double lastIndex(std::int32_t extent)
{
    return static_cast<double>(static_cast<std::int64_t>(extent) - 1);
}

}  // namespace tubeoff
