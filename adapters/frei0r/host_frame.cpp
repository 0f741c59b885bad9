/*
 * Converts pictures between a tightly packed RGBA buffer, top line first, and a host buffer of
 * three-byte pixels, bottom line first and with red and blue exchanged. Both directions step
 * through the host rows and find the matching RGBA line with one shared helper, so a round trip
 * restores the line order. Alpha is dropped on the way to the host and comes back as opaque.
 */
#include "host_frame.h"

#include <cstddef>

namespace tubeoff::frei0r {

namespace {
constexpr std::uint8_t kOpaque = 255;

// Where the top-down RGBA line of host row y starts: host row 0 is the bottom line.
std::size_t rgbaLineOffset(std::int32_t y, std::int32_t width, std::int32_t height)
{
    // For width 2 and height 3, row 0 starts at (3 - 1 - 0) * 2 * 4 = 16 and row 2 at 0.
    return static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
}
}  // namespace

void rgbaToHostFrame(const std::uint32_t* rgba, std::int32_t width, std::int32_t height, std::uint8_t* host,
                     std::int32_t rowStride)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(rgba);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* line = in + rgbaLineOffset(y, width, height);
        // Starting each row from the stride skips the padding after its 3 * width bytes.
        std::uint8_t* row = host + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowStride);
        for (std::int32_t x = 0; x < width; ++x) {
            row[0] = line[2];
            row[1] = line[1];
            row[2] = line[0];
            row += 3;
            line += 4;
        }
    }
}

void hostFrameToRgba(const std::uint8_t* host, std::int32_t width, std::int32_t height, std::int32_t rowStride,
                     std::uint32_t* rgba)
{
    auto* out = reinterpret_cast<std::uint8_t*>(rgba);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* line = out + rgbaLineOffset(y, width, height);
        const std::uint8_t* row = host + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowStride);
        for (std::int32_t x = 0; x < width; ++x) {
            line[0] = row[2];
            line[1] = row[1];
            line[2] = row[0];
            line[3] = kOpaque;
            row += 3;
            line += 4;
        }
    }
}

}  // namespace tubeoff::frei0r
