#pragma once
// What the benchmarks measure: frame sizes, one progress value in the middle of every
// segment, and the memory floors every segment is compared with. Shared by the Google
// Benchmark suite and the plain frame timer that also runs as a Windows program.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tubeoff/timeline.h"
#include "tubeoff/work_area.h"

namespace tubeoff::bench {

struct FrameSize {
    const char* name;
    std::int32_t width;
    std::int32_t height;
};

inline const std::vector<FrameSize>& benchSizes()
{
    static const std::vector<FrameSize> sizes = {
        {"720x480", 720, 480},
        {"1920x1080", 1920, 1080},
        {"3840x2160", 3840, 2160},
    };
    return sizes;
}

struct SegmentCase {
    const char* name;
    float progress;
};

// Each progress lies in the middle of its segment: the collapse stages at the middle of
// their range of r = progress / 0.275, the warm-up halfway from 0.725 to 1.
inline const std::vector<SegmentCase>& segmentCases()
{
    static const std::vector<SegmentCase> cases = {
        {"end-copy", 0.0f},
        {"dark-fill", 0.5f},
        {"collapse-1", static_cast<float>(0.275 * 0.275)},
        {"collapse-2", static_cast<float>(0.625 * 0.275)},
        {"collapse-3", static_cast<float>(0.775 * 0.275)},
        {"collapse-4", static_cast<float>(0.925 * 0.275)},
        {"warm-up", 0.8625f},
    };
    return cases;
}

inline const char* rendererName(Renderer renderer)
{
    return renderer == Renderer::Fast ? "fast" : "reference";
}

// Sets of three host-style frames (output, clip A, clip B) of one size, filled with
// seeded bytes. A rotating run walks through enough sets that together they exceed the
// last-level cache, so every frame comes from main memory; a warm run reuses set 0.
class FramePool {
public:
    FramePool(std::int32_t width, std::int32_t height, std::size_t minimumBytes);

    std::size_t frameBytes() const { return frameBytes_; }
    std::size_t setCount() const { return sets_; }
    WorkArea workArea(std::size_t set);
    std::uint8_t* output(std::size_t set) { return frame(set, 0); }
    const std::uint8_t* sourceA(std::size_t set) { return frame(set, 1); }
    const std::uint8_t* sourceB(std::size_t set) { return frame(set, 2); }

private:
    std::uint8_t* frame(std::size_t set, std::size_t which);

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t stride_;
    std::size_t frameBytes_;
    std::size_t sets_;
    std::vector<std::uint8_t> storage_;
};

// Bytes a rotating pool must span so that no frame is still cached when it comes round
// again: four times the last-level cache.
std::size_t rotatingPoolBytes(std::size_t lastLevelCacheBytes);

// The floors: one block copy of a frame, and a per-byte rounding average of two frames
// into a third with 16-byte vector instructions.
void copyFloor(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes);
void averageFloor(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes);

// Median seconds of one call of frame(i), i counting up from 0. Calls run untimed for
// 0.2 s first, so that a just-in-time compiler (the browser's) has given the code its
// top tier, then are timed in batches that each last at least 10 ms, so that a coarse
// clock (a browser's rounds to 0.1 ms) still resolves them; at least five batches and
// 0.25 s in all. The native frame timer and the preview page's benchmark hook both time
// with it.
template <typename Frame>
double medianSeconds(Frame frame)
{
    using Clock = std::chrono::steady_clock;
    constexpr double kBatchSeconds = 0.01;
    constexpr double kMinimumSeconds = 0.25;
    constexpr std::size_t kMinimumBatches = 5;
    constexpr double kWarmSeconds = 0.2;
    std::size_t i = 0;
    for (const auto start = Clock::now(); std::chrono::duration<double>(Clock::now() - start).count() < kWarmSeconds;) {
        frame(i++);
    }
    std::vector<double> perCall;
    double total = 0.0;
    std::size_t calls = 1;
    while (perCall.size() < kMinimumBatches || total < kMinimumSeconds) {
        const auto start = Clock::now();
        for (std::size_t k = 0; k < calls; ++k) frame(i++);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        total += seconds;
        if (seconds < kBatchSeconds && perCall.empty()) {
            calls *= 2;  // still finding the batch size; this batch is not counted
            continue;
        }
        perCall.push_back(seconds / static_cast<double>(calls));
    }
    std::nth_element(perCall.begin(), perCall.begin() + perCall.size() / 2, perCall.end());
    return perCall[perCall.size() / 2];
}

// The frame pool's size for a timing run: four times a last-level cache of 32 MiB,
// comfortably above it on current desktop and server parts. The frame timer and the
// page's benchmark hook ask the system nothing about its caches.
inline constexpr std::size_t kAssumedCacheBytes = std::size_t{32} << 20;

}  // namespace tubeoff::bench
