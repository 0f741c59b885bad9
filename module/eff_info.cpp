/*
 * Writes a fixed table of integers into the caller's record, low byte first on any machine.
 */
#include "eff_info.h"

#include <cstring>

namespace tubeoff::effinfo {

namespace {
struct Setting {
    std::size_t offset;
    std::uint32_t value;
};

// Each entry covers four bytes, so the last ends at 267, just inside kRecordSize; 0x10000 is
// stored as bytes 0, 0, 1, 0.
constexpr Setting kSettings[] = {
    {196, 0}, {200, 0}, {204, 0}, {208, 0}, {212, 0x10000},
    {216, 0}, {220, 0}, {248, 0}, {256, 0}, {264, 40},
};

void storeLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    std::memcpy(at, bytes, sizeof bytes);
}
}  // namespace

void writeSettings(std::uint8_t* record)
{
    for (const Setting& s : kSettings) storeLittleEndian32(record + s.offset, s.value);
}

}  // namespace tubeoff::effinfo
