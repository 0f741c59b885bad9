#pragma once
// Where the pixels of a pixel format lie, plane by plane, for code that moves whole
// pixels: the bytes of one pixel in each plane and the plane's subsampling.
#include "av_support.h"

namespace tubeoff::media {

struct PlaneLayout {
    int planes = 0;
    int bytes[4] = {};   // of one pixel of the plane
    int shiftX[4] = {};  // the plane is width >> shiftX pixels wide (rounded up)
    int shiftY[4] = {};
};

// False for formats whose pixels are not whole bytes apart (several to a byte, palettes,
// hardware frames) or that share chroma unequally across and down (so a quarter turn
// would change their subsampling).
bool planeLayout(AVPixelFormat format, PlaneLayout& layout);

// The address of pixel (x, y) of plane p; x and y on the plane's subsampled grid.
inline std::uint8_t* pixelAt(std::uint8_t* const data[], const int linesize[], const PlaneLayout& layout, int p,
                             int x, int y)
{
    return data[p] + static_cast<std::ptrdiff_t>(y >> layout.shiftY[p]) * linesize[p] +
           static_cast<std::ptrdiff_t>(x >> layout.shiftX[p]) * layout.bytes[p];
}

}  // namespace tubeoff::media
