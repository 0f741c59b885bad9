#pragma once
// What every rendering of a whole transition shares (the preview's frames, the mix's
// transition, the page's sheet): the progress frame k of N shows.
#include <cstdint>

namespace tubeoff::sequence {

// The frames of a preview and of the page's contact sheet, unless asked otherwise.
inline constexpr std::int32_t kPreviewFrames = 50;

// Frame k of count (count at least 2, k from 0 to count - 1) shows (float)(k / (count - 1)),
// the quotient taken in double and rounded to the nearest float: 0 for the first frame,
// 1 for the last. Computed in the default floating-point mode whatever the caller's.
float frameProgress(std::int64_t k, std::int64_t count);

}  // namespace tubeoff::sequence
