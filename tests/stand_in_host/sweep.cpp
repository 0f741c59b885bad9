#include <cstdio>

#include "apply_frames.h"
#include "modes.h"
#include "support/digest.h"
#include "support/sweep.h"

namespace tubeoff::host {

int sweepModule()
{
    const LoadedModule module = loadModule();
    const std::vector<testing::SweepGeometry> geometries = testing::sweepGeometries();
    const std::vector<float> progressValues = testing::sweepProgressValues();
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        const testing::SweepGeometry& geometry = geometries[g];
        // Filled once per geometry: the sources are read-only and never change, and the
        // output is put back before every call, so each call sees freshly filled frames.
        HostFrames frames(geometry.frameWidth, geometry.frameHeight);
        frames.fillSeeded(testing::sweepSeed(g));
        for (float progress : progressValues) {
            frames.restoreOutput();
            if (applyToFrames(module.applyEffect, frames, geometry.rect, progress) != 1) {
                std::printf("FAIL vxDLLApplyEffect did not return 1\n");
                return 1;
            }
            const std::uint64_t digest = testing::fnv1a64(frames.output(), frames.frameBytes());
            std::printf("%s\n", testing::sweepLine(g, progress, digest).c_str());
        }
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace tubeoff::host
