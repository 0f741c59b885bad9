// The plain C++ form of every processor kernel: the reference the other forms match.
#include "collapse/sample_columns.h"
#include "kernels/kernel_set.h"

namespace tubeoff {

namespace {
// The caller keeps every ratio in 0..1 and every column in 0..last < kMaxSampledWidth,
// so the truncating conversion is always defined.
void sampleOffsetsScalar(double origin, double span, double last, std::int32_t first, std::int32_t count,
                         std::int32_t* out)
{
    const double x0 = first;
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = 3 * static_cast<std::int32_t>(((x0 + i) - origin) / span * last);
    }
}

void multiplyBytesScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
}
}  // namespace

const KernelSet& plainKernels()
{
    static constexpr KernelSet kPlain{"plain", sampleOffsetsScalar, multiplyBytesScalar, nullptr, nullptr};
    return kPlain;
}

}  // namespace tubeoff
