#pragma once
// Collapse stages 1 to 3: each derives its stage time s from the segment time r and
// computes its shapes once per frame. Stages compute shapes only; the compositor draws.
#include <cstdint>

#include "collapse/shapes.h"

namespace tubeoff {

// Where stages 1 to 3 end in segment time r, doubles nearest the decimals; stage 4 (black)
// runs from kStage3End to the collapse's end.
inline constexpr double kStage1End = 0.55;
inline constexpr double kStage2End = 0.7;
inline constexpr double kStage3End = 0.85;

// Each stage: stageNTime maps r to the stage time s, stageNShapes computes the shapes for
// a rectangle of width x height at s, and collapseStageN does both.

// 0 < r <= kStage1End: clip A shrinks and dims under its scan-line echo.
double stage1Time(double r);
StageShapes stage1Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage1(std::int32_t width, std::int32_t height, double r);

// kStage1End < r <= kStage2End: both layers close into a band and whiten; s is limited to 1.
double stage2Time(double r);
StageShapes stage2Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage2(std::int32_t width, std::int32_t height, double r);

// kStage2End < r <= kStage3End: the trapezoid holds, the picture band opens and flares.
double stage3Time(double r);
StageShapes stage3Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage3(std::int32_t width, std::int32_t height, double r);

}  // namespace tubeoff
