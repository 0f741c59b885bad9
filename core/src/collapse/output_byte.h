#pragma once
// The compositor's store: truncate toward zero, keep the low eight bits.
#include <cstdint>

namespace tubeoff {

// Tone values lie in 0..255 for stage times in 0..1. A value no 32-bit integer holds
// (never produced by the timeline) stores 0 rather than reaching an undefined conversion.
inline std::uint8_t storeByte(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

// Sample index trunc(ratio * last), for a ratio the caller has kept within 0..1.
inline std::int32_t sampleIndex(double scaled)
{
    return static_cast<std::int32_t>(scaled);
}

}  // namespace tubeoff
