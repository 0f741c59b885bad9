// The benchmark page's hook (scripts/web-bench.sh): the benchmarks' timeline cases
// rendered on seeded frames that rotate through more memory than a last-level cache,
// timed by the native frame timer's own loop (bench/bench_cases.h), so that the page's
// figures and the native ones measure the same frames the same way.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "bench_cases.h"
#include "kernels/kernel_set.h"
#include "segment_dispatch.h"
#include "tubeoff/timeline.h"

namespace {

using namespace tubeoff::bench;

bool isCase(std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < segmentCases().size();
}

}  // namespace

extern "C" {

// The name of benchmark case `index`, or 0 past the last one.
EMSCRIPTEN_KEEPALIVE const char* tubeoff_bench_case_name(std::int32_t index)
{
    return isCase(index) ? segmentCases()[static_cast<std::size_t>(index)].name : nullptr;
}

// The name of kernel set `index` of those this build runs (the last is the one the page
// renders with), or 0 past the last one.
EMSCRIPTEN_KEEPALIVE const char* tubeoff_bench_kernels_name(std::int32_t index)
{
    const tubeoff::KernelSetList sets = tubeoff::runnableKernelSets();
    return index >= 0 && index < sets.count ? sets.sets[index]->name : nullptr;
}

// Median milliseconds per frame of case `index` with the fast renderer and kernel set
// `kernels`, or -1 for no such case or set, or a size outside 1..4096.
EMSCRIPTEN_KEEPALIVE double tubeoff_bench_case_ms(std::int32_t index, std::int32_t kernels, std::int32_t width,
                                                  std::int32_t height)
{
    constexpr std::int32_t kMaxSide = 4096;
    const tubeoff::KernelSetList sets = tubeoff::runnableKernelSets();
    if (!isCase(index) || kernels < 0 || kernels >= sets.count || width < 1 || height < 1 || width > kMaxSide ||
        height > kMaxSide) {
        return -1.0;
    }
    const float progress = segmentCases()[static_cast<std::size_t>(index)].progress;
    const tubeoff::TimelinePlace place = tubeoff::classify(progress);
    FramePool pool(width, height, rotatingPoolBytes(kAssumedCacheBytes));
    return 1e3 * medianSeconds([&](std::size_t i) {
        tubeoff::renderSegmentWith(pool.workArea(i), place, progress, sets.sets[kernels]);
    });
}

}  // extern "C"
