#pragma once
// The fast compositor with its pixel loops in a chosen form. composeTubeFast takes the
// vector form where the processor runs it and the table form elsewhere; the tests run
// both against the reference.
#include "collapse/shapes.h"
#include "plugin/work_area.h"

namespace tubeoff {

enum class PixelForm { Tables, Vectors };

// PixelForm::Vectors only where vectorRunsAvailable() (collapse/pixel_runs.h).
void composeTubeInForm(PixelForm form, const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                       ToneFamily tone, double s);

}  // namespace tubeoff
