// The plain C++ form of every processor kernel: the reference the other forms match.
#include "collapse/sample_columns.h"
#include "kernels/kernel_set.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// The caller keeps every ratio in 0..1 and every column in 0..last < maxSampledWidth,
// so the truncating conversion is always defined.
void sampleOffsetsScalar(double origin, double span, double last, std::int32_t first, std::int32_t count,
                         std::int32_t pixelBytes, std::int32_t* out)
{
    const double x0 = first;
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = pixelBytes * static_cast<std::int32_t>(((x0 + i) - origin) / span * last);
    }
}

void multiplyBytesScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
}

void multiplyOpaquePixelsScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                const ByteMultiplier& m)
{
    for (std::size_t i = 0; i < 4 * pixels; i += 4) {
        out[i] = multipliedByte(m, in[i]);
        out[i + 1] = multipliedByte(m, in[i + 1]);
        out[i + 2] = multipliedByte(m, in[i + 2]);
        out[i + 3] = kOpaqueByte;
    }
}
}  // namespace

const KernelSet& plainKernels()
{
    static constexpr KernelSet kPlain{"plain",          sampleOffsetsScalar, multiplyBytesScalar,
                                      multiplyOpaquePixelsScalar, nullptr, nullptr};
    return kPlain;
}

}  // namespace tubeoff
