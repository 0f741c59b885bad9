/*
 * Brightens clip B into the output, deriving scale and threshold once per frame and passing each
 * colour component through warmupByte.
 */
#include "warmup/warmup.h"

namespace tubeoff {

WarmupScale warmupScale(float progress)
{
    const double p = progress;
    // At p = 0.8625 this is about 1.5 * 128 = 192, so component 96 becomes 127 and 193 becomes
    // 255.
    const double scale = (((p - 1.0) + 0.275) / 0.275 + 1.0) * 128.0;
    // Inside the segment the scale lies in 128..256; the guard only keeps a misuse from
    // reaching an undefined conversion.
    const bool convertible = scale >= 0.0 && scale < 2147483648.0;
    return WarmupScale{scale, convertible ? static_cast<std::int32_t>(scale) : 0};
}

void renderWarmup(const WorkArea& work, float progress)
{
    if (work.width <= 0 || work.height <= 0) return;
    const WarmupScale w = warmupScale(progress);
    for (std::int32_t y = 0; y < work.height; ++y) {
        const std::uint8_t* in = work.sourceBRow0 + rowOffset(work, y);
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);
        for (std::int32_t x = 0; x < work.width; ++x) {
            const std::ptrdiff_t at = pixelOffset(work, x);
            for (int k = 0; k < 3; ++k) out[at + k] = warmupByte(w, in[at + k]);
            // The fourth byte is set, not scaled; clip B's own is ignored.
            if (work.pixelBytes == kOpaquePixelBytes) out[at + 3] = kOpaqueByte;
        }
    }
}

}  // namespace tubeoff
