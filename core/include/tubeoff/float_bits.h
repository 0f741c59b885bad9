#pragma once
// A 32-bit float and its IEEE bit pattern, either way, without aliasing the two; and the
// pattern as text, for messages and for command lines that pass a float exactly.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tubeoff {

inline std::uint32_t bitsOfFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Eight lower-case hexadecimal digits, e.g. "3e2e147b" for 0.17f.
inline std::string bitsHex(float value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(bitsOfFloat(value)));
    return text;
}

}  // namespace tubeoff
