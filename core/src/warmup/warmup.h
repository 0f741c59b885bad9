#pragma once
// Warm-up brightening: clip B comes up about twice as bright, components above the
// threshold burnt out to 255, and settles towards its own look as progress nears 1.
#include <cstdint>

#include "kernels/kernel_set.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

struct WarmupScale {
    double scale;          // (((progress - 1) + 0.275) / 0.275 + 1) * 128
    std::int32_t threshold; // scale truncated toward zero
};

// For the warm-up segment, 0.725 <= progress < 1, where the scale lies in 128..256.
WarmupScale warmupScale(float progress);

// One output component from clip B's component c: 255 above the threshold, otherwise
// (c / scale) * 255 truncated.
inline std::uint8_t warmupByte(const WarmupScale& w, std::uint8_t c)
{
    const double cd = c;
    if (cd > static_cast<double>(w.threshold)) return 255;
    const double v = (cd / w.scale) * 255.0;
    // Within the segment c <= threshold <= scale keeps v in 0..255; the test only keeps a
    // scale from outside it (0 gives 0/0) away from an undefined conversion.
    return v >= 0.0 && v < 256.0 ? static_cast<std::uint8_t>(static_cast<std::int32_t>(v)) : 0;
}

// Straightforward form: every component computed from the formula.
void renderWarmup(const WorkArea& work, float progress);

// The same bytes from a per-frame byte map, applied with the kernels of the given set.
void renderWarmupFast(const WorkArea& work, float progress, const KernelSet& kernels = chosenKernels());

}  // namespace tubeoff
