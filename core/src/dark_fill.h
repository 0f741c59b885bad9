#pragma once
#include "tubeoff/work_area.h"

namespace tubeoff {

// Sets every byte of the output's working rectangle to 0; row padding and everything
// outside the rectangle keep their values.
void fillDark(const WorkArea& work);

}  // namespace tubeoff
