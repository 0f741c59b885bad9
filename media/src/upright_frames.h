#pragma once
// A clip's stored orientation and the turn that shows it upright, as players show it: the
// display matrix of its video stream, else the older "rotate" tag (degrees clockwise).
#include "av_support.h"

namespace tubeoff::media {

// Upright picture pixel (x, y) is the stored pixel at column x and row y; transposed, at
// column y and row x; the flips count x or y from the far side of the upright picture.
struct Orientation {
    bool transpose = false;
    bool flipX = false;
    bool flipY = false;

    bool turned() const { return transpose || flipX || flipY; }
};

// The orientation of a stream, read from its side data or tags; quarter turns and mirrors
// only, other angles taken to the nearest quarter turn.
Orientation orientationOf(const AVStream& stream);

// The upright size of a picture stored width x height.
void uprightSize(const Orientation& turn, std::int32_t width, std::int32_t height, std::int32_t& uprightWidth,
                 std::int32_t& uprightHeight);

// frame turned upright: a new frame of the same pixel format, tags and aspect (the
// aspect's terms swapped when transposed). Throws MediaError for pixel formats whose
// pixels cannot be moved one by one (several pixels to a byte, or chroma shared
// unequally across and down).
FramePtr turnedUpright(const AVFrame& frame, const Orientation& turn);

}  // namespace tubeoff::media
