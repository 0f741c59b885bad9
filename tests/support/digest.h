#pragma once
// Frame digests, and the line a module sweep prints for each case. The Windows test
// host and the native comparison share them, so the two sides agree on seeds and
// format by construction and differ only in the bytes they render.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tubeoff/float_bits.h"

namespace tubeoff::testing {

// 64-bit FNV-1a over a byte range.
inline std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

// The seed of the three frames of sweep geometry `index`, filled in FrameSet's order:
// output, clip A, clip B, each its whole stride x height bytes.
inline std::uint64_t sweepSeed(std::size_t geometryIndex)
{
    return 0x7B0E0FF000ull + geometryIndex;
}

// "geometryIndex progressBitsHex digestHex", e.g. "3 3e2e147b 8f0c3b2a1d4e5f60".
inline std::string sweepLine(std::size_t geometryIndex, float progress, std::uint64_t digest)
{
    char line[64];
    std::snprintf(line, sizeof line, "%u %08x %016llx", static_cast<unsigned>(geometryIndex),
                  static_cast<unsigned>(bitsOfFloat(progress)), static_cast<unsigned long long>(digest));
    return line;
}

}  // namespace tubeoff::testing
