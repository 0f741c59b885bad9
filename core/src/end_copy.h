#pragma once
#include <cstdint>

#include "tubeoff/work_area.h"

namespace tubeoff {

// Copies the working rectangle of a source frame (row 0 at sourceRow0) into the output,
// one block copy of 3 * width bytes per row, or for four-byte pixels one pass over the
// row that copies the colour bytes and makes the fourth opaque; nothing else is touched.
void copyEnd(const WorkArea& work, const std::uint8_t* sourceRow0);

}  // namespace tubeoff
