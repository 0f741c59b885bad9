#pragma once
// A byte-to-byte map as fixed-point arithmetic that vector instructions run many bytes
// at a time: value = (c * m) >> 20 for c up to a threshold, 255 above it, with
// m = high * 65536 + low, evaluated as (c * high + ((c * low) >> 16)) >> 4 in 16-bit
// lanes. A multiplier is accepted only when it gives the map's byte for every one of the
// 256 inputs, so using it gives the map's bytes exactly. Serves the warm-up and the
// compositor's dimming picture tone.
#include <cstddef>
#include <cstdint>

namespace tubeoff {

struct ByteMultiplier {
    bool exact;              // found and checked against all 256 bytes
    std::uint16_t high;      // m >> 16
    std::uint16_t low;       // m & 0xFFFF
    std::uint8_t threshold;  // bytes above it give 255
};

// The multiplier for a map whose entries above threshold are 255; exact is false when
// no multiplier reproduces the map.
ByteMultiplier findByteMultiplier(const std::uint8_t (&map)[256], std::int32_t threshold);

// The byte the vector form gives for c, written out one operation at a time. Inline, so
// that the plain kernels' row loops compile to straight code around it; without a branch,
// so that its cost does not depend on the picture: a byte above the threshold ORs in all
// ones, as the vector forms' mask does.
inline std::uint8_t multipliedByte(const ByteMultiplier& m, std::uint8_t c)
{
    const std::uint32_t highPart = (static_cast<std::uint32_t>(c) * m.high) & 0xFFFFu;  // 16-bit low product
    const std::uint32_t lowPart = (static_cast<std::uint32_t>(c) * m.low) >> 16;          // 16-bit high product
    const std::uint32_t value = ((highPart + lowPart) & 0xFFFFu) >> 4;
    const std::uint32_t packed = value < 255u ? value : 255u;                             // saturating pack
    const std::uint32_t above = 0u - static_cast<std::uint32_t>(c > m.threshold);        // all ones above it
    return static_cast<std::uint8_t>(packed | above);
}

// Rows of bytes are mapped by the MultiplyBytesKernel forms of kernels/kernel_set.h.

}  // namespace tubeoff
