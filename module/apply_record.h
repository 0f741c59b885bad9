#pragma once
// The host's per-frame record, decoded from its bytes. Addresses are 4 bytes wide and
// every field is little-endian; fields are copied out byte-wise, never by overlaying a
// struct, so padding and alignment of this compiler play no part. Portable: turning the
// 32-bit addresses into pointers is left to the Windows layer.
#include <cstdint>

namespace tubeoff::module {

struct ApplyRecord {
    std::uint32_t output;       // byte 4: first byte of the output frame
    std::uint32_t frameHeader;  // byte 8: the frame description record
    std::uint32_t sourceA;      // byte 12: first byte of clip A's frame
    std::uint32_t sourceB;      // byte 20: first byte of clip B's frame
    float progress;             // byte 52: transition position, 0 (clip A) to 1 (clip B)
    std::int32_t originX;       // byte 56
    std::int32_t originY;       // byte 60
    std::int32_t width;         // byte 64
    std::int32_t height;        // byte 68
};

// Reads bytes 4..71 of the record: the fields above and nothing else.
ApplyRecord readApplyRecord(const std::uint8_t* record);

// Reads the frame width in pixels, bytes 4..7 of the frame description record.
std::int32_t readFrameWidth(const std::uint8_t* frameHeader);

}  // namespace tubeoff::module
