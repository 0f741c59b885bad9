// Optimised compositor. Until its tables and spans land it runs the reference form,
// which is by definition byte-identical.
#include "collapse/compositor.h"

namespace tubeoff {

void composeTubeFast(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                     ToneFamily tone, double s)
{
    composeTube(work, pic, trap, tone, s);
}

}  // namespace tubeoff
