/*
 * Copies the rectangle one row at a time. Source and output rows use the same offset, so both
 * frames must share one stride and pixel size.
 */
#include "end_copy.h"

#include <cstring>

#include "opaque_rows.h"

namespace tubeoff {

void copyEnd(const WorkArea& work, const std::uint8_t* sourceRow0)
{
    // Keeps a negative width from wrapping below.
    if (work.width <= 0 || work.height <= 0) return;
    const auto pixels = static_cast<std::size_t>(work.width);
    for (std::int32_t y = 0; y < work.height; ++y) {
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);
        const std::uint8_t* in = sourceRow0 + rowOffset(work, y);
        if (work.pixelBytes == kOpaquePixelBytes) {
            copyOpaqueRow(out, in, pixels);
        } else {
            std::memcpy(out, in, kPackedPixelBytes * pixels);
        }
    }
}

}  // namespace tubeoff
