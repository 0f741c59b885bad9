/*
 * Decodes the host's records from fixed byte offsets. Each field is assembled from single bytes by
 * loadLittleEndian32, and the signed and float readers reinterpret that result, so neither
 * alignment nor the machine's byte order matters. Lengths are not checked: the caller must supply
 * records that reach the last field read.
 */
#include "apply_record.h"

#include <cstring>

#include "tubeoff/float_bits.h"

namespace tubeoff::module {

namespace {
enum Offset : int {
    kOutput = 4,
    kFrameHeader = 8,
    kSourceA = 12,
    kSourceB = 20,
    kProgress = 52,
    kOriginX = 56,
    kOriginY = 60,
    kWidth = 64,
    kHeight = 68,
    kFrameWidth = 4,  // inside the frame description record
};

std::uint32_t loadLittleEndian32(const std::uint8_t* at)
{
    std::uint8_t b[4];
    std::memcpy(b, at, sizeof b);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Two's complement reinterpretation, defined for every bit pattern.
std::int32_t loadSigned32(const std::uint8_t* at)
{
    const std::uint32_t u = loadLittleEndian32(at);
    // Negating the complement stays within range even for the lowest value: 0xFFFFFFFE gives -1 -
    // 1 = -2, and 0x80000000 gives -2147483647 - 1.
    return u <= 0x7FFFFFFFu ? static_cast<std::int32_t>(u)
                            : -static_cast<std::int32_t>(~u) - 1;
}

float loadFloat32(const std::uint8_t* at)
{
    return floatFromBits(loadLittleEndian32(at));
}
}  // namespace

ApplyRecord readApplyRecord(const std::uint8_t* record)
{
    return ApplyRecord{
        loadLittleEndian32(record + kOutput),  loadLittleEndian32(record + kFrameHeader),
        loadLittleEndian32(record + kSourceA), loadLittleEndian32(record + kSourceB),
        loadFloat32(record + kProgress),       loadSigned32(record + kOriginX),
        loadSigned32(record + kOriginY),       loadSigned32(record + kWidth),
        loadSigned32(record + kHeight),
    };
}

std::int32_t readFrameWidth(const std::uint8_t* frameHeader)
{
    return loadSigned32(frameHeader + kFrameWidth);
}

}  // namespace tubeoff::module
