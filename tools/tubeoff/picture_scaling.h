#pragma once
// Resampling a picture to another size (both sides stretched independently).
#include "rgb_image.h"

namespace tubeoff::cli {

RgbImage scalePicture(const RgbImage& picture, PictureSize size);

}  // namespace tubeoff::cli
