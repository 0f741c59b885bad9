#include "collapse/byte_multiplier.h"
#include "kernels/kernel_set.h"
#include "warmup/warmup.h"

namespace tubeoff {

// Each output byte depends only on the input byte: one table per frame evaluates the
// reference expression for all 256 inputs, and where a fixed-point multiplier gives the
// very same 256 bytes, rows are mapped with it by the chosen kernel.
void renderWarmupFast(const WorkArea& work, float progress, const KernelSet& kernels)
{
    if (work.width <= 0 || work.height <= 0) return;
    const WarmupScale w = warmupScale(progress);
    std::uint8_t table[256];
    for (int c = 0; c < 256; ++c) table[c] = warmupByte(w, static_cast<std::uint8_t>(c));
    const ByteMultiplier m = findByteMultiplier(table, w.threshold);
    const bool opaque = work.pixelBytes == kOpaquePixelBytes;
    const auto pixels = static_cast<std::size_t>(work.width);
    for (std::int32_t y = 0; y < work.height; ++y) {
        const std::uint8_t* in = work.sourceBRow0 + rowOffset(work, y);
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);
        if (m.exact && opaque) {
            kernels.multiplyOpaquePixels(in, out, pixels, m);
        } else if (m.exact) {
            kernels.multiplyBytes(in, out, kPackedPixelBytes * pixels, m);
        } else if (opaque) {
            for (std::size_t i = 0; i < 4 * pixels; i += 4) {
                out[i] = table[in[i]];
                out[i + 1] = table[in[i + 1]];
                out[i + 2] = table[in[i + 2]];
                out[i + 3] = kOpaqueByte;
            }
        } else {
            for (std::size_t i = 0; i < kPackedPixelBytes * pixels; ++i) out[i] = table[in[i]];
        }
    }
}

}  // namespace tubeoff
