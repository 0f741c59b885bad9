#include "end_copy.h"

#include <cstring>

namespace tubeoff {

void copyEnd(const WorkArea& work, const std::uint8_t* sourceRow0)
{
    if (work.width <= 0 || work.height <= 0) return;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(work.width);
    for (std::int32_t y = 0; y < work.height; ++y) {
        std::memcpy(work.outputRow0 + rowOffset(work, y), sourceRow0 + rowOffset(work, y), rowBytes);
    }
}

}  // namespace tubeoff
