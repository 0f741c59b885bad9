#include "opaque_rows.h"

#include <cstring>
#include <cwchar>

#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// A pixel's four bytes as one word, in memory order on either byte order.
inline std::uint32_t pixelWord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    const std::uint8_t bytes[4] = {b0, b1, b2, b3};
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
}  // namespace

void copyOpaqueRow(std::uint8_t* out, const std::uint8_t* in, std::size_t pixels)
{
    const std::uint32_t opaque = pixelWord(0, 0, 0, kOpaqueByte);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t word;
        std::memcpy(&word, in + 4 * i, sizeof word);
        word |= opaque;
        std::memcpy(out + 4 * i, &word, sizeof word);
    }
}

void fillOpaqueBlackRow(std::uint8_t* out, std::size_t pixels)
{
    const std::uint32_t black = pixelWord(0, 0, 0, kOpaqueByte);
    if constexpr (sizeof(wchar_t) == sizeof black) {
        // Where a wide character is a pixel's size, the C library's fill of wide characters
        // (vectorised for the processor at run time) writes the pixels of rows aligned for it.
        wchar_t pixel;
        std::memcpy(&pixel, &black, sizeof pixel);
        if (reinterpret_cast<std::uintptr_t>(out) % alignof(wchar_t) == 0) {
            std::wmemset(reinterpret_cast<wchar_t*>(out), pixel, pixels);
            return;
        }
    }
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + 4 * i, &black, sizeof black);
}

}  // namespace tubeoff
