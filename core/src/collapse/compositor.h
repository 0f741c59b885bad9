#pragma once
// The two-layer tube compositor: clip A's working rectangle scaled into the picture
// rectangle (picture layer), and mapped row by row into the scan-line trapezoid on even
// rows on top of it (scan-line layer). Where neither applies the pixel is black.
//
// Writes every pixel of the output's working rectangle once and reads only clip A's
// working rectangle. Expects 0 <= s <= 1, as the collapse stages give it.
#include <cstdint>

#include "collapse/shapes.h"
#include "kernels/kernel_set.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

// The straightforward form: every rule evaluated per pixel, one pixel at a time.
void composeTube(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                 ToneFamily tone, double s);

// The same bytes, computed with per-frame tables and per-row spans, with the kernels of
// the given set.
void composeTubeFast(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                     ToneFamily tone, double s, const KernelSet& kernels = chosenKernels());

// Columns of the picture layer whose sample offsets composeTubeFast holds at once (16 KiB
// on the stack); wider rectangles are drawn in tiles of this many columns.
inline constexpr std::int32_t kColumnTile = 4096;

}  // namespace tubeoff
