// The page's exactness hook: renders one case of the byte-identity sweep (the same
// geometries, seeded frames and digest as the native comparisons) and returns the
// digest of the whole output frame as 16 hex digits.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/digest.h"
#include "support/frame_set.h"
#include "support/sweep.h"
#include "tubeoff/float_bits.h"
#include "tubeoff/timeline.h"

namespace {

using tubeoff::testing::FrameSet;

// The seeded frames of the last geometry asked for, and its output frame before any
// render, so consecutive cases of one geometry fill the frames once.
struct SweepFrames {
    std::size_t geometry;
    std::unique_ptr<FrameSet> frames;
    std::vector<std::uint8_t> outputBefore;
};

SweepFrames current{0, nullptr, {}};
char digestText[17];

}  // namespace

extern "C" {

// 0 when geometryIndex is not a sweep geometry.
EMSCRIPTEN_KEEPALIVE const char* tubeoff_sweep_digest(std::int32_t geometryIndex, std::uint32_t progressBits,
                                                      std::int32_t renderer)
{
    const std::vector<tubeoff::testing::SweepGeometry> geometries = tubeoff::testing::sweepGeometries();
    if (geometryIndex < 0 || static_cast<std::size_t>(geometryIndex) >= geometries.size()) return nullptr;
    const std::size_t g = static_cast<std::size_t>(geometryIndex);
    const tubeoff::testing::SweepGeometry& geometry = geometries[g];
    if (!current.frames || current.geometry != g) {
        current.geometry = g;
        current.frames = std::make_unique<FrameSet>(geometry.frameWidth, geometry.frameHeight,
                                                    tubeoff::testing::sweepSeed(g));
        current.outputBefore = current.frames->output();
    }
    current.frames->output() = current.outputBefore;
    tubeoff::renderFrame(current.frames->workArea(geometry.rect), tubeoff::floatFromBits(progressBits),
                         renderer == 0 ? tubeoff::Renderer::Fast : tubeoff::Renderer::Reference);
    const std::vector<std::uint8_t>& out = current.frames->output();
    std::snprintf(digestText, sizeof digestText, "%016llx",
                  static_cast<unsigned long long>(tubeoff::testing::fnv1a64(out.data(), out.size())));
    return digestText;
}

}  // extern "C"
