#pragma once
// The compositor's sample columns for a run of output columns, as byte offsets into a
// row: out[i] = pixelBytes * trunc((x - origin) / span * last) with x = first + i as a double.
//
// The caller passes only columns with origin <= x <= origin + span in the sense of its
// own tests (x inside the row's span, finite edges, span > 0), which keeps every ratio
// in 0..1 and every column in 0..last, and a last below maxSampledWidth, which keeps
// every offset within 32 bits.
#include <cstdint>
#include <limits>

namespace tubeoff {

// The widest row whose byte offsets, pixelBytes (3 or 4) a pixel, fit 32 bits.
inline constexpr std::int32_t maxSampledWidth(std::int32_t pixelBytes)
{
    return std::numeric_limits<std::int32_t>::max() / pixelBytes;
}

// The forms of this kernel are in kernels/kernel_set.h (SampleOffsetsKernel).

}  // namespace tubeoff
