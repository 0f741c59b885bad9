#include <array>

#include "warmup/warmup.h"

namespace tubeoff {

// Each output byte depends only on the input byte, so one table per frame evaluates the
// very same expression for all 256 inputs.
void renderWarmupFast(const WorkArea& work, float progress)
{
    if (work.width <= 0 || work.height <= 0) return;
    const WarmupScale w = warmupScale(progress);
    std::array<std::uint8_t, 256> table;
    for (int c = 0; c < 256; ++c) table[c] = warmupByte(w, static_cast<std::uint8_t>(c));
    const std::int32_t rowBytes = 3 * work.width;
    for (std::int32_t y = 0; y < work.height; ++y) {
        const std::uint8_t* in = work.sourceBRow0 + rowOffset(work, y);
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);
        for (std::int32_t i = 0; i < rowBytes; ++i) out[i] = table[in[i]];
    }
}

}  // namespace tubeoff
