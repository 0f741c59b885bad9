// A host may call with any rounding mode, flush-to-zero setting or x87 precision. The
// module's output must not depend on them, and the caller must find them as it left them.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "checks.h"
#include "fault_report.h"
#include "float_modes.h"
#include "frame_compare.h"
#include "segment_dispatch.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"
#include "support/frame_set.h"

namespace tubeoff::host {

namespace {
struct UnusualModes {
    const char* what;
    FloatModes modes;
};

// MXCSR: rounding control in bits 13-14, flush-to-zero bit 15, denormals-are-zero bit 6,
// exception masks 7-12. x87: precision control bits 8-9, rounding control bits 10-11.
constexpr UnusualModes kUnusual[] = {
    {"SSE toward zero with FTZ and DAZ, x87 single precision toward zero", {0xFFC0, 0x0C7F}},
    {"SSE upward, x87 extended precision upward", {0x5F80, 0x0B7F}},
    {"SSE downward with FTZ, x87 double precision downward", {0xBF80, 0x067F}},
    {"SSE to nearest with FTZ and DAZ, x87 extended precision to nearest", {0x9FC0, 0x037F}},
};
constexpr std::uint32_t kDefaultMxcsr = 0x1F80;

// Collapse stages 1 to 3, the warm-up and the dark segment. The binary fractions and the
// smallest denormal are values where the core's bytes do depend on the rounding mode or
// on flush-to-zero, so a module that rendered under the caller's modes would show it.
constexpr float kProgressValues[] = {0.0625f, 0.125f, 0.15625f, 0.21875f, 0.7421875f, 0.875f, 0.94140625f,
                                     std::numeric_limits<float>::denorm_min(), 0.1f, 0.17f, 0.2f, 0.8f, 0.5f};

constexpr std::int32_t kW = 160;
constexpr std::int32_t kH = 120;
constexpr Rect kWhole{0, 0, kW, kH};
constexpr std::uint64_t kSeed = 0xF10A7;

std::string describe(const FloatModes& m)
{
    char text[48];
    std::snprintf(text, sizeof text, "MXCSR 0x%04X, x87 0x%04X", static_cast<unsigned>(m.mxcsr),
                  static_cast<unsigned>(m.x87Control));
    return text;
}

bool same(const FloatModes& a, const FloatModes& b)
{
    return a.mxcsr == b.mxcsr && a.x87Control == b.x87Control;
}

std::vector<std::uint8_t> moduleOutput(const LoadedModule& module, float progress, const FloatModes& modes,
                                       FloatModes& left)
{
    HostFrames frames(kW, kH);
    frames.fillSeeded(kSeed);
    left = modesAfter(modes, [&] { applyToFrames(module.applyEffect, frames, kWhole, progress); });
    return frames.outputBytes();
}

// The reference renderers alone, without the default mode renderFrame sets.
std::vector<std::uint8_t> renderersOutput(float progress, const FloatModes& modes)
{
    testing::FrameSet frames(kW, kH, kSeed);
    const WorkArea work = frames.workArea(kWhole);
    modesAfter(modes, [&] { renderSegmentWith(work, placeOf(progress), progress, nullptr); });
    return frames.output();
}
}  // namespace

void checkFloatModes(CheckLog& log, const LoadedModule& module)
{
    const FloatModes defaults{kDefaultMxcsr, currentFloatModes().x87Control};
    for (const UnusualModes& u : kUnusual) {
        setActivity(std::string("calls under ") + u.what);
        bool modesKept = true;
        bool outputKept = true;
        bool renderersWouldChange = false;
        std::string detail;
        for (float progress : kProgressValues) {
            FloatModes left{};
            const std::vector<std::uint8_t> plain = moduleOutput(module, progress, defaults, left);
            const std::vector<std::uint8_t> unusual = moduleOutput(module, progress, u.modes, left);
            if (!same(left, u.modes) && modesKept) {
                modesKept = false;
                detail = "left " + describe(left) + " at " + describeProgress(progress);
            }
            outputKept = outputKept && unusual == plain;
            renderersWouldChange =
                renderersWouldChange || renderersOutput(progress, u.modes) != renderersOutput(progress, defaults);
        }
        std::vector<std::uint8_t> info(268, 0xA5);
        const FloatModes afterInfo = modesAfter(u.modes, [&] { module.getEffInfo(info.data()); });

        const std::string set = " (" + describe(u.modes) + ")";
        log.check(modesKept, std::string("vxDLLApplyEffect hands back the caller's modes: ") + u.what + set, detail);
        log.check(same(afterInfo, u.modes), std::string("vxDLLGetEffInfo hands back the caller's modes: ") + u.what + set,
                  "left " + describe(afterInfo));
        log.check(outputKept, std::string("output under ") + u.what + " equals the output under default modes");
        log.check(renderersWouldChange, std::string("the core's renderers alone would change under ") + u.what +
                                            ", so the default mode really is set before rendering");
    }
}

}  // namespace tubeoff::host
