#pragma once
// The working rectangle as every renderer sees it.
//
// Component k (0..2) of pixel (x, y) lies at row0 + y * rowStride + 3 * x + k in each
// of the three frames. Rows are counted in buffer order from the lowest address.
// The frames belong to the caller; renderers write only the rectangle's bytes of the
// output frame and only read the sources.
#include <cstddef>
#include <cstdint>

namespace tubeoff {

struct WorkArea {
    std::uint8_t* outputRow0;
    const std::uint8_t* sourceARow0;
    const std::uint8_t* sourceBRow0;
    std::int32_t rowStride;
    std::int32_t width;
    std::int32_t height;
};

// Byte offset of row y from a frame's row-0 address.
inline std::ptrdiff_t rowOffset(const WorkArea& work, std::int32_t y)
{
    return static_cast<std::ptrdiff_t>(y) * work.rowStride;
}

// Width or height minus one, formed without overflow and converted exactly to a double.
inline double lastIndex(std::int32_t extent)
{
    return static_cast<double>(static_cast<std::int64_t>(extent) - 1);
}

}  // namespace tubeoff
