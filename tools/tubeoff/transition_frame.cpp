/*
 * Renders one transition frame by passing the three buffers to the core, with a working rectangle
 * that starts at 0, 0 and spans the whole output.
 */
#include "transition_frame.h"

#include "tubeoff/frame_layout.h"

namespace tubeoff::cli {

void renderTransitionFrame(const SourceFrames& sources, float progress, Renderer renderer, pictures::FrameMemory& output)
{
    const WorkArea work = makeWorkArea(output.bytes.data(), sources.a.bytes.data(), sources.b.bytes.data(),
                                       output.width, 0, 0, output.width, output.height);
    renderFrame(work, progress, renderer);
}

}  // namespace tubeoff::cli
