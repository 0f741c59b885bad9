// Collapse stage 1: both shapes start as the working rectangle and shrink linearly in s.
#include "collapse/stages.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

// Reaches 1 at r = kStage1End and is not capped there.
double stage1Time(double r)
{
    return r / kStage1End;
}

StageShapes stage1Shapes(std::int32_t width, std::int32_t height, double s)
{
    const double w1 = lastIndex(width);
    const double h1 = lastIndex(height);
    const double halfW = w1 / 2.0;

    // At s = 1 these values equal stage1EndTrapezoid, where stage 2 starts; changing a constant in
    // only one place makes the shape jump between stages.
    ScanTrapezoid trap{};
    trap.scanTopLeft = (0.20999999999999996 * halfW) * s;
    trap.scanTop = (-0.25 * w1) * s;
    trap.scanBottomLeft = (0.32999999999999996 * halfW) * s;
    trap.scanBottom = (0.75 * w1) * s + (1.0 - s) * h1;
    const double wRest = (1.0 - s) * w1;
    trap.scanTopRight = (1.79 * halfW) * s + wRest;
    trap.scanBottomRight = (halfW * 1.67) * s + wRest;

    // Falls from 1 to 0.75. At s = 1 the picture spans 0.125 * w1 to 0.875 * w1 across and 0.25 *
    // h1 to 0.9375 * h1 down.
    const double picScale = -0.25 * s + 1.0;
    PictureRect pic{};
    pic.picRight = (w1 * (1.0 + picScale)) / 2.0;
    pic.picLeft = (w1 * (1.0 - picScale)) / 2.0;
    pic.picBottom = (((picScale - 0.75) * 0.5 + 1.875) * h1) / 2.0;
    pic.picTop = (1.0 - picScale) * h1;

    return StageShapes{s, pic, trap, ToneFamily::Dimming};
}

StageShapes collapseStage1(std::int32_t width, std::int32_t height, double r)
{
    return stage1Shapes(width, height, stage1Time(r));
}

}  // namespace tubeoff
