#include "dark_fill.h"

#include <cstring>

namespace tubeoff {

void fillDark(const WorkArea& work)
{
    if (work.width <= 0 || work.height <= 0) return;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(work.width);
    for (std::int32_t y = 0; y < work.height; ++y) {
        std::memset(work.outputRow0 + rowOffset(work, y), 0, rowBytes);
    }
}

}  // namespace tubeoff
