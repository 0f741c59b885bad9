#pragma once
// The segment -> renderer switch, with the fast renderer's kernel forms chosen by the
// caller: renderFrame and renderSegment pass the processor's chosen set, the tests every
// set the processor runs.
#include "kernels/kernel_set.h"
#include "tubeoff/timeline.h"

namespace tubeoff {

// kernels null: the straightforward per-pixel renderers.
void renderSegmentWith(const WorkArea& work, const TimelinePlace& place, float progress, const KernelSet* kernels);

}  // namespace tubeoff
