/*
 * Renders one segment of the transition into a frame set built from the seed and returns that
 * set's output. The segment picks the drawing function: an end copy, the dark fill, the warm-up,
 * or a collapse stage whose shapes go through compose.
 */
#include "host/segment_render.h"

#include "collapse/compositor.h"
#include "collapse/stages.h"
#include "plugin/dark_fill.h"
#include "plugin/end_copy.h"
#include "warmup/warmup.h"

namespace tubeoff::host {

namespace {
void compose(const WorkArea& work, const StageShapes& shapes)
{
    composeTube(work, shapes.pic, shapes.trap, shapes.tone, shapes.s);
}
}  // namespace

std::vector<std::uint8_t> renderSegment(std::int32_t frameWidth, std::int32_t frameHeight, std::uint64_t seed,
                                        const testing::Rect& rect, Segment segment, float progress)
{
    testing::FrameSet frames(frameWidth, frameHeight, seed);
    const WorkArea work = frames.workArea(rect);
    // Rescales progress so that 0.275 becomes 1: 0.1375 gives r = 0.5. Only the three composed
    // collapse stages use r; the warm-up takes progress unscaled.
    const double r = static_cast<double>(progress) / 0.275;
    switch (segment) {
    case Segment::Start: copyEnd(work, work.sourceARow0); break;
    case Segment::End: copyEnd(work, work.sourceBRow0); break;
    case Segment::Dark:
    case Segment::Collapse4: fillDark(work); break;
    case Segment::Warmup: renderWarmup(work, progress); break;
    case Segment::Collapse1: compose(work, collapseStage1(work.width, work.height, r)); break;
    case Segment::Collapse2: compose(work, collapseStage2(work.width, work.height, r)); break;
    case Segment::Collapse3: compose(work, collapseStage3(work.width, work.height, r)); break;
    }
    return frames.output();
}

}  // namespace tubeoff::host
