/*
 * Renders a chosen segment with the core's reference renderer on freshly seeded frames, giving
 * checks an expected picture.
 */
#include "segment_render.h"

namespace tubeoff::host {

std::vector<std::uint8_t> renderSegment(std::int32_t frameWidth, std::int32_t frameHeight, std::uint64_t seed,
                                        const testing::Rect& rect, Segment segment, float progress)
{
    testing::FrameSet frames(frameWidth, frameHeight, seed);
    // For progress 0.17, r is about 0.618.
    const double r = static_cast<double>(progress) / kCollapseEnd;
    tubeoff::renderSegment(frames.workArea(rect), TimelinePlace{segment, r}, progress, Renderer::Reference);
    return frames.output();
}

}  // namespace tubeoff::host
