/*
 * Repacks pixels between four and three bytes each, keeping the channel order; source and
 * destination must not overlap.
 */
#include "canvas_pixels.h"

#include <cstring>

#include "tubeoff/work_area.h"

namespace tubeoff::web {

void rgbaToRgb(const std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t* rgb)
{
    // Pixel 2 is read from byte 8 and written at byte 6.
    for (std::size_t i = 0; i < pixelCount; ++i) std::memcpy(rgb + 3 * i, rgba + 4 * i, 3);
}

void rgbToRgba(const std::uint8_t* rgb, std::size_t pixelCount, std::uint8_t* rgba)
{
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::memcpy(rgba + 4 * i, rgb + 3 * i, 3);
        rgba[4 * i + 3] = tubeoff::kOpaqueByte;
    }
}

}  // namespace tubeoff::web
