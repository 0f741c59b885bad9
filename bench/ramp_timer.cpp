// The transition's own cost over a whole mix, outside any host: the progress values melt
// passes for an N-frame mix (k / (N - 1), rounded to the host's float as the plug-in
// does), rendered by the core on 24-bit frames in the Windows host's layout, and through
// the frei0r plug-in's entry points on RGBA frames, in interleaved rounds.
//
// Each is timed twice: warm, every frame on the same three buffers (which stay in the
// cache where they fit), and cold, each frame on the next of enough buffer sets that
// together they exceed any cache, so every frame comes from main memory, as a host's
// freshly decoded frames may. Prints the mean ms per frame of the fastest and the median
// round, and each segment's mean ms per frame (medians of the rounds).
//
// Usage: ramp_timer [WIDTH HEIGHT FRAMES ROUNDS]   (default 1920 1080 200 5)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "mixer_instance.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/timeline.h"

namespace {

using Clock = std::chrono::steady_clock;

// Buffers of the cold runs together: above the last-level cache of current processors.
constexpr std::size_t kColdBytes = std::size_t{256} << 20;
constexpr int kSegments = static_cast<int>(tubeoff::Segment::Collapse4) + 1;

double mixPosition(int k, int frames)
{
    return frames > 1 ? static_cast<double>(k) / (frames - 1) : 0.0;
}

int segmentIndex(double position)
{
    return static_cast<int>(tubeoff::classify(tubeoff::hostProgress(position)).segment);
}

// Picture-like bytes that differ from pixel to pixel and frame to frame.
void fill(std::vector<std::uint8_t>& bytes, std::uint32_t seed)
{
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
}

// Sets of output, clip A and clip B buffers of frameBytes each.
struct FrameSets {
    FrameSets(std::size_t frameBytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            for (int f = 0; f < 3; ++f) {
                frames.emplace_back(frameBytes);
                fill(frames.back(), static_cast<std::uint32_t>(3 * i + f));
            }
        }
    }
    std::size_t count() const { return frames.size() / 3; }
    std::uint8_t* output(std::size_t i) { return frames[3 * (i % count())].data(); }
    std::uint8_t* clipA(std::size_t i) { return frames[3 * (i % count()) + 1].data(); }
    std::uint8_t* clipB(std::size_t i) { return frames[3 * (i % count()) + 2].data(); }
    std::vector<std::vector<std::uint8_t>> frames;
};

std::size_t coldSetCount(std::size_t frameBytes)
{
    return std::max<std::size_t>(2, kColdBytes / (3 * frameBytes) + 1);
}

// One way of rendering a frame, timed over rounds.
struct Timed {
    const char* name;
    std::vector<double> rounds;                                   // mean ms per frame
    std::vector<std::vector<double>> segments{kSegments};         // per round, ms per frame
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Render>
void timeRound(Timed& timed, int frames, Render render)
{
    std::vector<double> segmentMs(kSegments, 0.0);
    std::vector<int> segmentFrames(kSegments, 0);
    double total = 0.0;
    for (int k = 0; k < frames; ++k) {
        const double position = mixPosition(k, frames);
        const auto start = Clock::now();
        render(static_cast<std::size_t>(k), position);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        total += ms;
        segmentMs[segmentIndex(position)] += ms;
        ++segmentFrames[segmentIndex(position)];
    }
    timed.rounds.push_back(total / frames);
    for (int s = 0; s < kSegments; ++s) {
        if (segmentFrames[s] > 0) timed.segments[s].push_back(segmentMs[s] / segmentFrames[s]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1920;
    int height = 1080;
    int frames = 200;
    int rounds = 5;
    if (argc == 5) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
        frames = std::atoi(argv[3]);
        rounds = std::atoi(argv[4]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: ramp_timer [WIDTH HEIGHT FRAMES ROUNDS]\n");
        return 2;
    }
    if (width < 1 || height < 1 || frames < 1 || rounds < 1 || width > 20000 || height > 20000) {
        std::fprintf(stderr, "ramp_timer: sizes, frames and rounds must be positive (sides up to 20000)\n");
        return 2;
    }

    const std::size_t hostBytes = static_cast<std::size_t>(tubeoff::rowStrideFor(width)) * height;
    const std::size_t rgbaBytes = static_cast<std::size_t>(width) * height * 4;
    FrameSets hostWarm(hostBytes, 1);
    FrameSets rgbaWarm(rgbaBytes, 1);
    FrameSets hostCold(hostBytes, coldSetCount(hostBytes));
    FrameSets rgbaCold(rgbaBytes, coldSetCount(rgbaBytes));
    f0r_instance_t plugin = f0r_construct(static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (plugin == nullptr) {
        std::fprintf(stderr, "ramp_timer: the plug-in refused %d x %d\n", width, height);
        return 1;
    }

    const auto core = [&](FrameSets& sets) {
        return [&sets, width, height](std::size_t i, double position) {
            const tubeoff::WorkArea work = tubeoff::makeWorkArea(sets.output(i), sets.clipA(i), sets.clipB(i), width,
                                                                 0, 0, width, height);
            tubeoff::renderFrame(work, tubeoff::hostProgress(position));
        };
    };
    const auto viaPlugin = [&](FrameSets& sets) {
        return [&sets, plugin](std::size_t i, double position) {
            f0r_set_param_value(plugin, &position, 0);
            f0r_update2(plugin, 0.0, reinterpret_cast<const std::uint32_t*>(sets.clipA(i)),
                        reinterpret_cast<const std::uint32_t*>(sets.clipB(i)), nullptr,
                        reinterpret_cast<std::uint32_t*>(sets.output(i)));
        };
    };
    Timed timed[] = {{"core-24bit-warm", {}}, {"plugin-rgba-warm", {}}, {"core-24bit-cold", {}},
                     {"plugin-rgba-cold", {}}};
    for (int round = 0; round < rounds; ++round) {
        timeRound(timed[0], frames, core(hostWarm));
        timeRound(timed[1], frames, viaPlugin(rgbaWarm));
        timeRound(timed[2], frames, core(hostCold));
        timeRound(timed[3], frames, viaPlugin(rgbaCold));
    }
    f0r_destruct(plugin);

    std::printf("%-18s %12s %12s\n", "ramp", "fastest_ms", "median_ms");
    for (const Timed& t : timed) {
        std::printf("%-18s %12.3f %12.3f\n", t.name, *std::min_element(t.rounds.begin(), t.rounds.end()),
                    median(t.rounds));
    }
    std::printf("\n%-12s %7s", "segment", "frames");
    for (const Timed& t : timed) std::printf(" %17s", t.name);
    std::printf("\n");
    for (int s = 0; s < kSegments; ++s) {
        if (timed[0].segments[s].empty()) continue;
        int count = 0;
        for (int k = 0; k < frames; ++k) count += segmentIndex(mixPosition(k, frames)) == s;
        std::printf("%-12s %7d", tubeoff::segmentName(static_cast<tubeoff::Segment>(s)), count);
        for (const Timed& t : timed) std::printf(" %17.3f", median(t.segments[s]));
        std::printf("\n");
    }
    return 0;
}
