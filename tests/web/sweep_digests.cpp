// Prints the digest line of every byte-identity sweep case as the native core renders
// it ("geometryIndex progressBitsHex digestHex"), for the preview page's test to compare
// with the page's own renders.
#include <cstdio>
#include <vector>

#include "support/digest.h"
#include "support/frame_set.h"
#include "support/sweep.h"
#include "tubeoff/timeline.h"

int main()
{
    using namespace tubeoff::testing;
    const std::vector<SweepGeometry> geometries = sweepGeometries();
    const std::vector<float> progressValues = sweepProgressValues();
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        const SweepGeometry& geometry = geometries[g];
        FrameSet frames(geometry.frameWidth, geometry.frameHeight, sweepSeed(g));
        const std::vector<std::uint8_t> before = frames.output();
        for (float progress : progressValues) {
            frames.output() = before;
            tubeoff::renderFrame(frames.workArea(geometry.rect), progress);
            const std::vector<std::uint8_t>& out = frames.output();
            std::printf("%s\n", sweepLine(g, progress, fnv1a64(out.data(), out.size())).c_str());
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
