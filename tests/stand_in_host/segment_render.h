#pragma once
// The output each timeline segment gives, rendered by calling that segment's renderer of
// the portable core directly (never through the classification), so that the module's
// choice of segment for a progress value shows in its output bytes.
#include <cstdint>
#include <vector>

#include "tubeoff/timeline.h"
#include "support/frame_set.h"

namespace tubeoff::host {

// The output frame of a FrameSet filled from `seed` after `segment` renders `rect` at
// `progress` (collapse stages get r = progress / 0.275).
std::vector<std::uint8_t> renderSegment(std::int32_t frameWidth, std::int32_t frameHeight, std::uint64_t seed,
                                        const testing::Rect& rect, Segment segment, float progress);

}  // namespace tubeoff::host
