#pragma once
// The adapter's view of a frei0r host's frames, as the core draws on them.
//
// A frei0r RGBA8888 frame: width x height pixels of four bytes R, G, B, A, the top line
// first, rows width * 4 bytes apart. The core draws them in place: row 0 is the picture's
// bottom line, as in the Windows host's frames, so the row stride is negative and the
// picture comes out the right way up. The core treats the three colour bytes of a pixel
// alike, so R, G, B give the colours that the host's B, G, R give; the alpha byte is
// never read and comes out 255.
#include <cstdint>

#include "tubeoff/work_area.h"

namespace tubeoff::frei0r {

// The whole of three RGBA frames of one size: the output and the two clips.
WorkArea rgbaWorkArea(std::uint32_t* output, const std::uint32_t* clipA, const std::uint32_t* clipB,
                      std::int32_t width, std::int32_t height);

}  // namespace tubeoff::frei0r
