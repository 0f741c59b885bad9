#include "collapse/byte_multiplier.h"

namespace tubeoff {

namespace {
// value = (c * m) >> kShift; m below 2^21 keeps c * high within 13 bits.
constexpr int kShift = 20;
constexpr std::uint32_t kMultiplierLimit = 1u << 21;
}  // namespace

ByteMultiplier findByteMultiplier(const std::uint8_t (&map)[256], std::int32_t threshold)
{
    ByteMultiplier none{false, 0, 0, 0};
    if (threshold < 0 || threshold > 255) return none;
    // Every c up to the threshold bounds m from both sides:
    // map[c] * 2^20 <= c * m < (map[c] + 1) * 2^20.
    std::uint32_t lo = 0;
    std::uint32_t hi = kMultiplierLimit;  // exclusive
    for (std::uint32_t c = 1; c <= static_cast<std::uint32_t>(threshold); ++c) {
        const std::uint32_t f = map[c];
        const std::uint32_t least = ((f << kShift) + c - 1) / c;
        const std::uint32_t beyond = (((f + 1) << kShift) + c - 1) / c;
        if (least > lo) lo = least;
        if (beyond < hi) hi = beyond;
    }
    if (lo >= hi) return none;
    const ByteMultiplier m{true, static_cast<std::uint16_t>(lo >> 16), static_cast<std::uint16_t>(lo & 0xFFFFu),
                             static_cast<std::uint8_t>(threshold)};
    for (int c = 0; c < 256; ++c) {
        if (multipliedByte(m, static_cast<std::uint8_t>(c)) != map[c]) return none;
    }
    return m;
}

}  // namespace tubeoff
