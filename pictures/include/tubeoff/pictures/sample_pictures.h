#pragma once
// Built-in pictures for running the tool without any files, drawn at any size in
// integer arithmetic, so every build draws the same bytes.
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

// The size the samples get when no picture and no --size give one.
inline constexpr PictureSize kSampleSize{720, 480};

// Clip A: seven colour bars over the upper two thirds, a grey ramp below, and a fine
// grid of darker lines over everything; fine detail shows how the effect samples rows.
RgbImage sampleColourBars(PictureSize size);

// Clip B: a sky fading to pale at the horizon, darkening green ground below it and a
// sun disc in the upper right; an unmistakable top and bottom.
RgbImage sampleLandscape(PictureSize size);

}  // namespace tubeoff::pictures
