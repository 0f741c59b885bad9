#include "tubeoff/frame_layout.h"

namespace tubeoff {

namespace {
// The host computes these in 32-bit arithmetic; widening first keeps absurd record
// values from overflowing, and the result is taken modulo 2^32 as the host's would be.
std::int32_t wrap32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
}  // namespace

std::int32_t rowStrideFor(std::int32_t frameWidth)
{
    const std::int32_t rowBytes = wrap32(3 * static_cast<std::int64_t>(frameWidth) + 3);
    return wrap32(static_cast<std::int64_t>(rowBytes / 4) * 4);
}

std::int64_t rectangleOffset(std::int32_t originX, std::int32_t originY, std::int32_t rowStride)
{
    return static_cast<std::int64_t>(originY) * rowStride + 3 * static_cast<std::int64_t>(originX);
}

WorkArea makeWorkArea(std::uint8_t* output, const std::uint8_t* sourceA, const std::uint8_t* sourceB,
                      std::int32_t frameWidth, std::int32_t originX, std::int32_t originY,
                      std::int32_t width, std::int32_t height)
{
    const std::int32_t stride = rowStrideFor(frameWidth);
    const auto offset = static_cast<std::ptrdiff_t>(rectangleOffset(originX, originY, stride));
    return WorkArea{output + offset, sourceA + offset, sourceB + offset, stride, width, height};
}

}  // namespace tubeoff
