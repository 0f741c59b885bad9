// Collapse stage 3: the trapezoid holds where stage 2 ends; the picture band is empty at
// first, then opens and grows while the whitening factor runs from 0 to 1.
#include "collapse/stage1_end.h"
#include "collapse/stages.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

double stage3Time(double r)
{
    // The stage's length formed in double arithmetic, 0.15000000000000002.
    static_assert(kStage3End - kStage2End == 0.15000000000000002);
    return (r - kStage2End) / (kStage3End - kStage2End);
}

StageShapes stage3Shapes(std::int32_t width, std::int32_t height, double s)
{
    const double w1 = lastIndex(width);
    const double h1 = lastIndex(height);
    const double halfH = h1 / 2.0;
    const double negHalfH = h1 / -2.0;

    // 0.58 of stage 1's end value blended with 0.42 of stage 2's end value.
    const auto holdX = [](double a) { return a * 0.5800000000000001 + a * 0.42; };
    const auto holdY = [&](double b) { return b * 0.5800000000000001 + (halfH - (b + negHalfH)) * 0.42; };
    const ScanTrapezoid trap = mapTrapezoid(stage1EndTrapezoid(w1), holdX, holdY);

    const double pT = 0.25 * h1;
    const double midEnd = (h1 + pT) / 2.0;
    const double swing = (s - 1.0) + s;
    PictureRect pic{};
    pic.picLeft = (0.25 * w1) / 2.0;
    pic.picRight = (w1 * 1.75) / 2.0;
    pic.picTop = ((pT + negHalfH) * 0.09 + (1.0 - s) * halfH + midEnd * s) + (negHalfH * 0.21) * swing;
    pic.picBottom = ((h1 + negHalfH) * 0.09 + (1.0 - s) * halfH + midEnd * s) + (halfH * 0.21) * swing;

    return StageShapes{s, pic, trap, ToneFamily::Whitening};
}

StageShapes collapseStage3(std::int32_t width, std::int32_t height, double r)
{
    return stage3Shapes(width, height, stage3Time(r));
}

}  // namespace tubeoff
