#pragma once
// The fast compositor with its pixel loops in a chosen form. composeTubeFast takes the
// vector form where the processor runs it and the table form elsewhere; the tests run
// both against the reference.
#include <cstdint>

#include "collapse/shapes.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

// Columns of the picture layer whose sample offsets are held at once (16 KiB on the
// stack); wider rectangles are drawn in tiles of this many columns.
inline constexpr std::int32_t kColumnTile = 4096;

enum class PixelForm { Tables, Vectors };

// PixelForm::Vectors only where vectorRunsAvailable() (collapse/pixel_runs.h).
void composeTubeInForm(PixelForm form, const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                       ToneFamily tone, double s);

}  // namespace tubeoff
