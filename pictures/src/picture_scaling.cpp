/*
 * Resizes a picture of three bytes per pixel through stb_image_resize, throwing when the library
 * reports failure.
 */
#include "tubeoff/pictures/picture_scaling.h"

#include <stb_image_resize.h>

#include <stdexcept>

namespace tubeoff::pictures {

RgbImage scalePicture(const RgbImage& picture, PictureSize size)
{
    RgbImage scaled(size.width, size.height);
    // The strides of width * 3 mean rows without padding on both sides.
    const int ok = stbir_resize_uint8(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                                      scaled.rgb.data(), size.width, size.height, size.width * 3, 3);
    if (!ok) throw std::runtime_error("picture scaling failed");
    return scaled;
}

}  // namespace tubeoff::pictures
