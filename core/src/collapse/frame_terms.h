#pragma once
// What both compositor forms derive once per frame, before the row loop: the sample
// scales, the trapezoid's slopes, the three spans and the tone factors.
#include "collapse/shapes.h"
#include "collapse/tone.h"
#include "collapse/trapezoid_rows.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

struct FrameTerms {
    double w1;
    double h1;
    TrapezoidSlopes slopes;
    double picSpanX;   // picRight - picLeft
    double picSpanY;   // picBottom - picTop
    double scanSpanY;  // scanBottom - scanTop
    ToneFactors factors;
};

inline FrameTerms frameTerms(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap, double s)
{
    return FrameTerms{lastIndex(work.width),
                      lastIndex(work.height),
                      trapezoidSlopes(trap),
                      pic.picRight - pic.picLeft,
                      pic.picBottom - pic.picTop,
                      trap.scanBottom - trap.scanTop,
                      toneFactors(s)};
}

}  // namespace tubeoff
