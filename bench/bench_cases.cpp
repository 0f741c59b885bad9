#include "bench/bench_cases.h"

#include <emmintrin.h>

#include <cstring>

#include "plugin/frame_layout.h"
#include "tests/support/seeded_bytes.h"

namespace tubeoff::bench {

FramePool::FramePool(std::int32_t width, std::int32_t height, std::size_t minimumBytes)
    : width_(width), height_(height), stride_(rowStrideFor(width)),
      frameBytes_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height))
{
    const std::size_t setBytes = 3 * frameBytes_;
    sets_ = (minimumBytes + setBytes - 1) / setBytes;
    if (sets_ < 2) sets_ = 2;
    storage_.resize(sets_ * setBytes);
    testing::SeededBytes bytes(0x7475626530666600ull + static_cast<std::uint64_t>(width));
    bytes.fill(storage_.data(), storage_.size());
}

std::uint8_t* FramePool::frame(std::size_t set, std::size_t which)
{
    return storage_.data() + (set % sets_ * 3 + which) * frameBytes_;
}

WorkArea FramePool::workArea(std::size_t set)
{
    return makeWorkArea(output(set), sourceA(set), sourceB(set), width_, 0, 0, width_, height_);
}

std::size_t rotatingPoolBytes(std::size_t lastLevelCacheBytes)
{
    constexpr std::size_t kFallbackCache = std::size_t{32} << 20;
    return 4 * (lastLevelCacheBytes > 0 ? lastLevelCacheBytes : kFallbackCache);
}

void copyFloor(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes)
{
    std::memcpy(out, in, bytes);
}

void averageFloor(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        for (std::size_t j = 0; j < 64; j += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + j));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + j), _mm_avg_epu8(va, vb));
        }
    }
    for (; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) >> 1);
}

}  // namespace tubeoff::bench
