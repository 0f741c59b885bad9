/*
 * Derives a plane layout from FFmpeg's format descriptor: unsuitable formats are turned away
 * first, leaving the caller's layout untouched, then the components are folded into per-plane
 * pixel sizes and chroma shifts.
 */
#include "pixel_planes.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tubeoff::media {

bool planeLayout(AVPixelFormat format, PlaneLayout& layout)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL))) {
        return false;
    }
    if (desc->log2_chroma_w != desc->log2_chroma_h) return false;
    layout = PlaneLayout{};
    const bool yuv = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        // Components that share a plane share its pixel, so the largest step counts: NV12 gives
        // bytes 1 and 2 over two planes.
        if (comp.step > layout.bytes[comp.plane]) layout.bytes[comp.plane] = comp.step;
        if (comp.plane + 1 > layout.planes) layout.planes = comp.plane + 1;
        // Chroma (components 1 and 2 of YUV) on a plane of its own is subsampled.
        if (yuv && (c == 1 || c == 2) && comp.plane != desc->comp[0].plane) {
            layout.shiftX[comp.plane] = desc->log2_chroma_w;
            layout.shiftY[comp.plane] = desc->log2_chroma_h;
        }
    }
    return true;
}

}  // namespace tubeoff::media
