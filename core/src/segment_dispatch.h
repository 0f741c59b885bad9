#pragma once
// The segment -> renderer switch, with the fast renderer's kernel forms chosen by the
// caller: renderFrame and renderSegment pass the processor's chosen set, the tests every
// set the processor runs.
#include "kernels/kernel_set.h"
#include "tubeoff/timeline.h"

namespace tubeoff {

// What classify, renderFrame and renderSegment do inside the default floating-point mode
// they set; these two compute in whatever mode the calling thread has.
TimelinePlace placeOf(float progress);  // classify's answer
// kernels null: the straightforward per-pixel renderers.
void renderSegmentWith(const WorkArea& work, const TimelinePlace& place, float progress, const KernelSet* kernels);

}  // namespace tubeoff
