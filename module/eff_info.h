#pragma once
// The host's effect-information record: where the module's three texts go and which
// integer settings it stores. Offsets are bytes from the record's start; integers are
// 32-bit little-endian. Portable: no platform header, so the layout can be read and
// tested apart from the Windows calls that fill the texts.
#include <cstddef>
#include <cstdint>

namespace tubeoff::effinfo {

// A text field filled from one string resource of the host's resource library.
// capacity counts the terminating zero.
struct TextField {
    std::uint32_t resourceId;
    std::size_t offset;
    std::int32_t capacity;
};

inline constexpr TextField kName{220, 45, 20};
inline constexpr TextField kCategory{221, 0, 25};
inline constexpr TextField kDescription{222, 65, 129};

// The texts in the order they are loaded.
inline constexpr TextField kTextFields[] = {kName, kCategory, kDescription};

// The record is at least this long; nothing at or beyond it is touched.
inline constexpr std::size_t kRecordSize = 268;

// Stores the integer settings at their offsets and nothing else: 65536 at 212, 40 at
// 264 and 0 at 196, 200, 204, 208, 216, 220, 248 and 256. Never reads the record.
void writeSettings(std::uint8_t* record);

}  // namespace tubeoff::effinfo
