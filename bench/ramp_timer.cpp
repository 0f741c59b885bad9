// The transition's own cost over a whole mix, outside any host: the progress values melt
// passes for an N-frame mix (k / (N - 1), rounded to the host's float as the plug-in
// does), rendered by the core on 24-bit frames in the Windows host's layout, and through
// the frei0r plug-in's entry points on RGBA frames. The two are run in interleaved rounds;
// each line gives the mean ms per frame of the fastest and the median round, and a table
// the mean ms per frame of each segment over all rounds.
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

double mixPosition(int k, int frames)
{
    return frames > 1 ? static_cast<double>(k) / (frames - 1) : 0.0;
}

// Picture-like bytes that differ from pixel to pixel and frame to frame.
void fill(std::uint8_t* bytes, std::size_t count, std::uint32_t seed)
{
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<std::uint8_t>(state >> 24);
    }
}

std::vector<std::uint8_t> seeded(std::size_t bytes, std::uint32_t seed)
{
    std::vector<std::uint8_t> frame(bytes);
    fill(frame.data(), frame.size(), seed);
    return frame;
}

constexpr int kSegments = static_cast<int>(tubeoff::Segment::Collapse4) + 1;

int segmentIndex(double position)
{
    return static_cast<int>(tubeoff::classify(tubeoff::frei0r::hostProgress(position)).segment);
}

struct Summary {
    double fastest;
    double median;
};

Summary summarise(std::vector<double> rounds)
{
    std::sort(rounds.begin(), rounds.end());
    return {rounds.front(), rounds[rounds.size() / 2]};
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
    std::vector<std::uint8_t> hostA = seeded(hostBytes, 1);
    std::vector<std::uint8_t> hostB = seeded(hostBytes, 2);
    std::vector<std::uint8_t> hostOut(hostBytes);
    const tubeoff::WorkArea host =
        tubeoff::makeWorkArea(hostOut.data(), hostA.data(), hostB.data(), width, 0, 0, width, height);

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t> rgbaA(pixels);
    std::vector<std::uint32_t> rgbaB(pixels);
    std::vector<std::uint32_t> rgbaOut(pixels);
    fill(reinterpret_cast<std::uint8_t*>(rgbaA.data()), 4 * pixels, 3);
    fill(reinterpret_cast<std::uint8_t*>(rgbaB.data()), 4 * pixels, 4);
    f0r_instance_t plugin = f0r_construct(static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (plugin == nullptr) {
        std::fprintf(stderr, "ramp_timer: the plug-in refused %d x %d\n", width, height);
        return 1;
    }

    // Whole rounds, and within them each segment's share (ms of all the round's frames in it).
    std::vector<double> coreRounds;
    std::vector<double> pluginRounds;
    std::vector<double> coreSegments(kSegments, 0.0);
    std::vector<double> pluginSegments(kSegments, 0.0);
    std::vector<int> segmentFrames(kSegments, 0);
    for (int k = 0; k < frames; ++k) {
        ++segmentFrames[segmentIndex(mixPosition(k, frames))];
    }
    for (int round = 0; round < rounds; ++round) {
        double total = 0.0;
        for (int k = 0; k < frames; ++k) {
            const auto start = Clock::now();
            tubeoff::renderFrame(host, tubeoff::frei0r::hostProgress(mixPosition(k, frames)));
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            total += ms;
            coreSegments[segmentIndex(mixPosition(k, frames))] += ms / rounds;
        }
        coreRounds.push_back(total / frames);

        total = 0.0;
        for (int k = 0; k < frames; ++k) {
            double position = mixPosition(k, frames);
            const auto start = Clock::now();
            f0r_set_param_value(plugin, &position, 0);
            f0r_update2(plugin, 0.0, rgbaA.data(), rgbaB.data(), nullptr, rgbaOut.data());
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            total += ms;
            pluginSegments[segmentIndex(position)] += ms / rounds;
        }
        pluginRounds.push_back(total / frames);
    }
    f0r_destruct(plugin);

    const Summary core = summarise(coreRounds);
    const Summary rgba = summarise(pluginRounds);
    std::printf("%-22s %12s %12s\n", "ramp", "fastest_ms", "median_ms");
    std::printf("%-22s %12.3f %12.3f\n", "core-24bit", core.fastest, core.median);
    std::printf("%-22s %12.3f %12.3f\n", "plugin-rgba", rgba.fastest, rgba.median);
    std::printf("\n%-12s %7s %16s %16s\n", "segment", "frames", "core_ms/frame", "plugin_ms/frame");
    for (int i = 0; i < kSegments; ++i) {
        if (segmentFrames[i] == 0) continue;
        std::printf("%-12s %7d %16.3f %16.3f\n", tubeoff::segmentName(static_cast<tubeoff::Segment>(i)),
                    segmentFrames[i], coreSegments[i] / segmentFrames[i], pluginSegments[i] / segmentFrames[i]);
    }
    return 0;
}
