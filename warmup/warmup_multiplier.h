#pragma once
// The warm-up's byte map as fixed-point arithmetic that vector instructions run sixteen
// bytes at a time: value = (c * m) >> 20 for c up to the threshold, 255 above it, with
// m = high * 65536 + low, evaluated as (c * high + ((c * low) >> 16)) >> 4 in 16-bit
// lanes. A multiplier is accepted for a frame only when this gives the table's byte for
// every one of the 256 inputs, so the result is the table's, byte for byte.
#include <cstddef>
#include <cstdint>

namespace tubeoff {

struct WarmupMultiplier {
    bool exact;              // found and checked against all 256 bytes
    std::uint16_t high;      // m >> 16
    std::uint16_t low;       // m & 0xFFFF
    std::uint8_t threshold;  // bytes above it give 255
};

// The multiplier for a table whose entries above threshold are 255 and below it rise
// with c; exact is false when no multiplier reproduces the table.
WarmupMultiplier findWarmupMultiplier(const std::uint8_t (&table)[256], std::int32_t threshold);

// The byte the vector form gives for c, written out one operation at a time.
std::uint8_t multipliedByte(const WarmupMultiplier& m, std::uint8_t c);

// out[i] = multipliedByte(m, in[i]) for i < count.
void warmupBytesMultiplied(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const WarmupMultiplier& m);

// out[i] = table[in[i]] for i < count.
void warmupBytesFromTable(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                          const std::uint8_t (&table)[256]);

}  // namespace tubeoff
