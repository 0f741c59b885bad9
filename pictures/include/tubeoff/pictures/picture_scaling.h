#pragma once
// Resampling a picture to another size (both sides stretched independently).
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

RgbImage scalePicture(const RgbImage& picture, PictureSize size);

}  // namespace tubeoff::pictures
