/*
 * Blackens the working rectangle one row at a time, since only the pixels of each row may be
 * written.
 */
#include "dark_fill.h"

#include <cstring>

#include "opaque_rows.h"

namespace tubeoff {

void fillDark(const WorkArea& work)
{
    // A negative width would wrap to a huge std::size_t.
    if (work.width <= 0 || work.height <= 0) return;
    const auto pixels = static_cast<std::size_t>(work.width);
    for (std::int32_t y = 0; y < work.height; ++y) {
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);
        if (work.pixelBytes == kOpaquePixelBytes) {
            fillOpaqueBlackRow(out, pixels);
        } else {
            std::memset(out, 0, kPackedPixelBytes * pixels);
        }
    }
}

}  // namespace tubeoff
