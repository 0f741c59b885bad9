#pragma once
// A video's colour tags: range, matrix, primaries, transfer and chroma siting, as its
// container or decoder tells them, and the tags a picture is read with when it has none.
#include "av_support.h"

namespace tubeoff::media {

struct ColourTags {
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
};

// The tags a picture of format is converted with: its own where it has them, else what
// FFmpeg's conversions assume: for YUV the BT.601 matrix at every size and limited range
// (full for the JPEG formats), for R,G,B the RGB "matrix" and full range. Primaries and
// transfer stay as tagged: no conversion here uses them.
ColourTags readingTags(const ColourTags& tagged, AVPixelFormat format);

// The tags of an output of format holding pictures read with tags: the same colours,
// with the matrix and range the format can carry.
ColourTags outputTags(const ColourTags& tags, AVPixelFormat format);

// Whether pictures read with a and with b need no conversion between them: the same
// matrix and range.
bool sameColours(const ColourTags& a, const ColourTags& b);

ColourTags tagsOf(const AVFrame& frame);
// A stream's tags as its container tells them. A demuxer may store a number read from the
// file that is none of the tag's values (a Matroska colour entry of 205, say): such a tag
// is read as unspecified.
ColourTags tagsOf(const AVCodecParameters& stream);
// A stream's pixel format, or AV_PIX_FMT_NONE where the number names none.
AVPixelFormat pixelFormatOf(const AVCodecParameters& stream);
void setTags(AVFrame& frame, const ColourTags& tags);

}  // namespace tubeoff::media
