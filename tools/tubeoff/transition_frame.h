#pragma once
// One output frame of the transition, rendered by the portable core exactly as the
// Windows module renders it: the whole frame is the working rectangle.
#include "tubeoff/timeline.h"
#include "source_frames.h"

namespace tubeoff::cli {

// Renders into output, which must have the sources' size; writes only pixel bytes.
void renderTransitionFrame(const SourceFrames& sources, float progress, Renderer renderer, pictures::FrameMemory& output);

}  // namespace tubeoff::cli
