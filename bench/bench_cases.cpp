/*
 * Provides repeatable frame data and two simple memory loops to compare rendering times with. The
 * pool is one block holding sets of three frames, filled once from a seed that depends on the
 * width; set numbers wrap round, so callers can simply count up.
 */
#include "bench_cases.h"

#include <cstring>
#include <random>

#include "tubeoff/frame_layout.h"

namespace tubeoff::bench {

FramePool::FramePool(std::int32_t width, std::int32_t height, std::size_t minimumBytes)
    : width_(width), height_(height), stride_(rowStrideFor(width)),
      frameBytes_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height))
{
    const std::size_t setBytes = 3 * frameBytes_;
    // Rounds up to whole sets: sets of 30 bytes and a minimum of 100 give 129 / 30 = 4.
    sets_ = (minimumBytes + setBytes - 1) / setBytes;
    if (sets_ < 2) sets_ = 2;
    storage_.resize(sets_ * setBytes);
    // Fixed-seed pictures: every run measures the same bytes.
    std::mt19937_64 bytes(0x7475626530666600ull + static_cast<std::uint64_t>(width));
    for (std::uint8_t& b : storage_) b = static_cast<std::uint8_t>(bytes() >> 56);
}

std::uint8_t* FramePool::frame(std::size_t set, std::size_t which)
{
    // With 4 sets, set 5 wraps to 1, so its frame 2 starts 1 * 3 + 2 = 5 frames in.
    return storage_.data() + (set % sets_ * 3 + which) * frameBytes_;
}

WorkArea FramePool::workArea(std::size_t set)
{
    return makeWorkArea(output(set), sourceA(set), sourceB(set), width_, 0, 0, width_, height_);
}

std::size_t rotatingPoolBytes(std::size_t lastLevelCacheBytes)
{
    constexpr std::size_t kFallbackCache = std::size_t{32} << 20;
    // A size of 0 counts as unknown and gives 4 * 32 = 128 MiB.
    return 4 * (lastLevelCacheBytes > 0 ? lastLevelCacheBytes : kFallbackCache);
}

void copyFloor(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes)
{
    std::memcpy(out, in, bytes);
}

void averageFloor(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes)
{
    // The compiler turns this loop into vector byte averages (this file builds with -O3).
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) >> 1);
}

}  // namespace tubeoff::bench
