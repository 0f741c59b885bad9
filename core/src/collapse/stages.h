#pragma once
// Collapse stages 1 to 3: each derives its stage time s from the segment time r and
// computes its shapes once per frame. Stages compute shapes only; the compositor draws.
#include <cstdint>

#include "collapse/shapes.h"

namespace tubeoff {

// Each stage: stageNTime maps r to the stage time s, stageNShapes computes the shapes for
// a rectangle of width x height at s, and collapseStageN does both.

// 0 < r <= 0.55: clip A shrinks and dims under its scan-line echo.
double stage1Time(double r);
StageShapes stage1Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage1(std::int32_t width, std::int32_t height, double r);

// 0.55 < r <= 0.7: both layers close into a band and whiten; s is limited to 1.
double stage2Time(double r);
StageShapes stage2Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage2(std::int32_t width, std::int32_t height, double r);

// 0.7 < r <= 0.85: the trapezoid holds, the picture band opens and flares.
double stage3Time(double r);
StageShapes stage3Shapes(std::int32_t width, std::int32_t height, double s);
StageShapes collapseStage3(std::int32_t width, std::int32_t height, double r);

}  // namespace tubeoff
