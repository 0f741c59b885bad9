// The core's bytes do not depend on the floating-point mode of the thread that calls it:
// renderFrame and renderSegment render under round to nearest with subnormals kept,
// whatever rounding mode or flush-to-zero setting the caller left, and hand the caller's
// mode back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "segment_dispatch.h"
#include "support/caller_float_mode.h"
#include "support/frame_set.h"
#include "support/sweep.h"
#include "tubeoff/timeline.h"

namespace tubeoff {
namespace {

using testing::CallerFloatMode;
using testing::FrameSet;

constexpr std::int32_t kW = 97;
constexpr std::int32_t kH = 61;
constexpr testing::Rect kWhole{0, 0, kW, kH};
constexpr std::uint64_t kSeed = 0x40DE;

// 401 evenly spaced frames, as a host's sequence gives them, and the sweep's own values
// (timeline boundaries and their neighbours, the smallest subnormal, values outside 0..1).
std::vector<float> modeSweepProgress()
{
    std::vector<float> values;
    for (int k = 0; k <= 400; ++k) values.push_back(static_cast<float>(k / 400.0));
    const std::vector<float> sweep = testing::sweepProgressValues();
    values.insert(values.end(), sweep.begin(), sweep.end());
    return values;
}

using Render = void (*)(const WorkArea& work, float progress, Renderer renderer);

struct EntryPoint {
    const char* name;
    Render render;
};

const EntryPoint kEntryPoints[] = {
    {"renderFrame", [](const WorkArea& work, float progress, Renderer renderer) { renderFrame(work, progress, renderer); }},
    {"renderSegment",
     [](const WorkArea& work, float progress, Renderer renderer) {
         renderSegment(work, classify(progress), progress, renderer);
     }},
};

// The renderers themselves, without the entry points' own mode: the control that shows
// this sweep does see the caller's mode where nothing sets the default.
const EntryPoint kUnguarded{"the renderers alone", [](const WorkArea& work, float progress, Renderer renderer) {
                                renderSegmentWith(work, placeOf(progress), progress,
                                                  renderer == Renderer::Reference ? nullptr : &chosenKernels());
                            }};

std::vector<std::uint8_t> rendered(const EntryPoint& entry, float progress, Renderer renderer)
{
    FrameSet frames(kW, kH, kSeed);
    entry.render(frames.workArea(kWhole), progress, renderer);
    return frames.output();
}

struct ModeCount {
    int framesDiffering;
    int modesNotHandedBack;
    bool taken;
};

// How many frames of the sweep differ under `mode` from the default mode, and how often
// the call left the control register other than the caller set it.
ModeCount countUnder(const EntryPoint& entry, const CallerFloatMode& mode, Renderer renderer,
                     const std::vector<float>& progress)
{
    ModeCount count{0, 0, true};
    for (float p : progress) {
        const std::vector<std::uint8_t> want = rendered(entry, p, renderer);
        std::vector<std::uint8_t> got;
        const testing::ControlAround control =
            testing::underCallerMode(mode, [&] { got = rendered(entry, p, renderer); }, &count.taken);
        if (!count.taken) return count;
        if (got != want) ++count.framesDiffering;
        if (control.left != control.set) ++count.modesNotHandedBack;
    }
    return count;
}

const char* rendererLabel(Renderer renderer)
{
    return renderer == Renderer::Fast ? "fast" : "reference";
}

TEST(CallerFloatMode, EveryFrameIsTheDefaultModesAndTheCallersModeComesBack)
{
    const std::vector<float> progress = modeSweepProgress();
    int total = 0;
    for (const EntryPoint& entry : kEntryPoints) {
        for (Renderer renderer : {Renderer::Fast, Renderer::Reference}) {
            for (const CallerFloatMode& mode : testing::callerFloatModes()) {
                const ModeCount count = countUnder(entry, mode, renderer, progress);
                if (!count.taken) GTEST_SKIP() << "this platform has no " << mode.name << " rounding";
                EXPECT_EQ(count.framesDiffering, 0)
                    << entry.name << ", " << rendererLabel(renderer) << " renderer, " << mode.name << ": "
                    << count.framesDiffering << " of " << progress.size() << " frames differ";
                EXPECT_EQ(count.modesNotHandedBack, 0)
                    << entry.name << ", " << rendererLabel(renderer) << ", " << mode.name
                    << ": " << count.modesNotHandedBack << " calls left another mode";
                total += count.framesDiffering;
            }
        }
    }
    RecordProperty("framesDiffering", total);
}

// The control: without the entry points' mode, every directed rounding changes some frames
// of this sweep with either renderer, so the test above would see a core that rendered
// in the caller's mode.
TEST(CallerFloatMode, TheRenderersAloneWouldSeeEveryRoundingMode)
{
    const std::vector<float> progress = modeSweepProgress();
    for (Renderer renderer : {Renderer::Fast, Renderer::Reference}) {
        for (const CallerFloatMode& mode : testing::callerFloatModes()) {
            if (mode.rounding == FE_TONEAREST) continue;
            const ModeCount count = countUnder(kUnguarded, mode, renderer, progress);
            if (!count.taken) GTEST_SKIP() << "this platform has no " << mode.name << " rounding";
            EXPECT_GT(count.framesDiffering, 0) << rendererLabel(renderer) << " renderer, " << mode.name;
            std::printf("%s renderer alone, %s: %d of %zu frames differ\n", rendererLabel(renderer), mode.name,
                        count.framesDiffering, progress.size());
        }
    }
}

}  // namespace
}  // namespace tubeoff
