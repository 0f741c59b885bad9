#pragma once
// The sweep of every geometry and progress value through the portable core, one line per
// frame in the format the Windows test host prints: the lines every build must agree on.
#include <string>
#include <vector>

#include "tubeoff/timeline.h"
#include "support/digest.h"
#include "support/frame_set.h"
#include "support/sweep.h"

namespace tubeoff::testing {

inline std::vector<std::string> coreSweepLines(Renderer renderer)
{
    std::vector<std::string> lines;
    const std::vector<SweepGeometry> geometries = sweepGeometries();
    const std::vector<float> progressValues = sweepProgressValues();
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        const SweepGeometry& geometry = geometries[g];
        FrameSet frames(geometry.frameWidth, geometry.frameHeight, sweepSeed(g));
        const std::vector<std::uint8_t> before = frames.output();
        for (float progress : progressValues) {
            frames.output() = before;
            renderFrame(frames.workArea(geometry.rect), progress, renderer);
            const std::vector<std::uint8_t>& out = frames.output();
            lines.push_back(sweepLine(g, progress, fnv1a64(out.data(), out.size())));
        }
    }
    return lines;
}

}  // namespace tubeoff::testing
