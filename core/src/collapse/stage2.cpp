// Collapse stage 2: from where stage 1 ends, the picture rows close in to a band and the
// trapezoid's edge rows are drawn towards their mirror images about the middle row.
#include "collapse/stage1_end.h"
#include "collapse/stages.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

double stage2Time(double r)
{
    // The stage's length formed in double arithmetic, 0.1499999999999999.
    static_assert(kStage2End - kStage1End == 0.1499999999999999);
    const double s = (r - kStage1End) / (kStage2End - kStage1End);
    return s > 1.0 ? 1.0 : s;
}

StageShapes stage2Shapes(std::int32_t width, std::int32_t height, double s)
{
    const double w1 = lastIndex(width);
    const double h1 = lastIndex(height);
    const double halfW = w1 / 2.0;
    const double halfH = h1 / 2.0;
    const double kw = -0.42 * s + 1.0;
    const double sq = -0.91 * s + 1.0;
    const double negHalfW = w1 / -2.0;
    const double negHalfH = h1 / -2.0;

    // Each x keeps its place (its end value is itself); each edge row moves towards its
    // mirror image h1 - b, with weight 0.42 * s.
    const auto blendX = [&](double a) { return a * kw + (((negHalfW + halfW) + a) * s) * 0.42; };
    const auto blendY = [&](double b) { return b * kw + ((halfH - (b + negHalfH)) * s) * 0.42; };
    const ScanTrapezoid trap = mapTrapezoid(stage1EndTrapezoid(w1), blendX, blendY);

    // The picture rows where stage 1 ends, and their middle.
    const double pT = 0.25 * h1;
    const double pB = (h1 * 1.875) / 2.0;
    const double pMid = (pT + pB) / 2.0;

    PictureRect pic{};
    pic.picLeft = (0.25 * w1) / 2.0;
    pic.picRight = (w1 * 1.75) / 2.0;
    pic.picTop = ((pT + negHalfH) * sq + (1.0 - s) * halfH) + pMid * s;
    pic.picBottom = ((negHalfH + pB) * sq + (1.0 - s) * halfH) + pMid * s;

    return StageShapes{s, pic, trap, ToneFamily::Whitening};
}

StageShapes collapseStage2(std::int32_t width, std::int32_t height, double r)
{
    return stage2Shapes(width, height, stage2Time(r));
}

}  // namespace tubeoff
