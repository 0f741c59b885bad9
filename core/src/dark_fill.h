#pragma once
#include "tubeoff/work_area.h"

namespace tubeoff {

// Sets the three colour bytes of every output pixel of the working rectangle to 0 (and a
// fourth byte to kOpaqueByte); row padding and everything outside the rectangle keep
// their values.
void fillDark(const WorkArea& work);

}  // namespace tubeoff
