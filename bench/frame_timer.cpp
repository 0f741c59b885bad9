// A plain timing loop over the same cases as the benchmark suite, with nothing but the
// standard library, so the very same program builds natively and as a 32-bit Windows
// program (run under wine) and the two builds can be compared line by line.
//
// Usage: frame_timer [WIDTHxHEIGHT ...]   (default: the three benchmark sizes)
// Prints one line per case: size, case, variant, ms/frame, ns/px, ratio to memcpy.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "tubeoff/timeline.h"

namespace tubeoff::bench {
namespace {

void printLine(const FrameSize& size, const char* label, const char* variant, double seconds, double floor)
{
    const double pixels = static_cast<double>(size.width) * size.height;
    std::printf("%-10s %-14s %-11s %10.3f %8.3f %9.2f\n", size.name, label, variant, seconds * 1e3,
                seconds * 1e9 / pixels, seconds / floor);
}

void timeSize(const FrameSize& size)
{
    FramePool pool(size.width, size.height, rotatingPoolBytes(kAssumedCacheBytes));
    const double floor =
        medianSeconds([&](std::size_t i) { copyFloor(pool.output(i), pool.sourceA(i), pool.frameBytes()); });
    printLine(size, "memcpy-floor", "memory", floor, floor);
    for (Renderer renderer : {Renderer::Fast, Renderer::Reference}) {
        for (const SegmentCase& segment : segmentCases()) {
            const double seconds =
                medianSeconds([&](std::size_t i) { renderFrame(pool.workArea(i), segment.progress, renderer); });
            printLine(size, segment.name, rendererName(renderer), seconds, floor);
        }
    }
    std::fflush(stdout);
}

}  // namespace
}  // namespace tubeoff::bench

int main(int argc, char** argv)
{
    using namespace tubeoff::bench;
    std::vector<FrameSize> sizes;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(argc));
    for (int i = 1; i < argc; ++i) {
        int width = 0;
        int height = 0;
        if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
            std::fprintf(stderr, "usage: frame_timer [WIDTHxHEIGHT ...]\n");
            return 2;
        }
        names.emplace_back(argv[i]);
        sizes.push_back({names.back().c_str(), width, height});
    }
    if (sizes.empty()) sizes = benchSizes();
    std::printf("%-10s %-14s %-11s %10s %8s %9s\n", "size", "case", "variant", "ms/frame", "ns/px", "x_memcpy");
    for (const FrameSize& size : sizes) timeSize(size);
    return 0;
}
