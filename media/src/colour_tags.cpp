/*
 * Moves colour tags between FFmpeg's structures and ColourTags, and settles the matrix and range a
 * picture is converted or stored with. Tags taken from a frame or a stream may be unspecified;
 * readingTags fills those two gaps from the pixel format, and outputTags first drops what a YUV
 * output cannot carry, then fills the same way. The functions share no state.
 */
#include "colour_tags.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tubeoff::media {

namespace {

bool rgbFormat(AVPixelFormat format)
{
    // A format without a descriptor, such as AV_PIX_FMT_NONE, counts as not RGB and so gets the
    // YUV defaults.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
}

bool jpegFormat(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

bool knownMatrix(AVColorSpace matrix)
{
    // The RGB matrix counts as unknown because readingTags has already returned for RGB formats:
    // on YUV data it cannot be meant.
    return matrix != AVCOL_SPC_UNSPECIFIED && matrix != AVCOL_SPC_RESERVED && matrix != AVCOL_SPC_RGB;
}

}  // namespace

ColourTags readingTags(const ColourTags& tagged, AVPixelFormat format)
{
    ColourTags tags = tagged;
    if (rgbFormat(format)) {
        tags.matrix = AVCOL_SPC_RGB;
        tags.range = AVCOL_RANGE_JPEG;
        return tags;
    }
    if (!knownMatrix(tags.matrix)) tags.matrix = AVCOL_SPC_SMPTE170M;
    if (jpegFormat(format)) {
        tags.range = AVCOL_RANGE_JPEG;
    } else if (tags.range != AVCOL_RANGE_JPEG) {
        // Unspecified becomes limited here, so the result holds one of two ranges and sameColours
        // can compare it directly.
        tags.range = AVCOL_RANGE_MPEG;
    }
    return tags;
}

ColourTags outputTags(const ColourTags& tags, AVPixelFormat format)
{
    ColourTags kept = tags;
    // Clearing the matrix alone would keep the RGB picture's full range: yuv420p would then come
    // out as full instead of limited.
    if (kept.matrix == AVCOL_SPC_RGB && !rgbFormat(format)) {
        // R,G,B pictures stored as YUV: the output's matrix and range are its format's own.
        kept.matrix = AVCOL_SPC_UNSPECIFIED;
        kept.range = AVCOL_RANGE_UNSPECIFIED;
    }
    return readingTags(kept, format);
}

bool sameColours(const ColourTags& a, const ColourTags& b) { return a.matrix == b.matrix && a.range == b.range; }

ColourTags tagsOf(const AVFrame& frame)
{
    return ColourTags{frame.color_range, frame.colorspace, frame.color_primaries, frame.color_trc,
                      frame.chroma_location};
}

namespace {

// The tag in field when its number is one of the tag's count values, else unspecified;
// read as a number first, since a number outside the enumeration is no value of its type.
template <class Tag>
Tag knownTag(const Tag& field, int count, Tag unspecified)
{
    // The memcpy below fills a whole int from the field, so the sizes must agree.
    static_assert(sizeof(Tag) == sizeof(int), "FFmpeg's tags are int-sized enumerations");
    int number = 0;
    std::memcpy(&number, &field, sizeof number);
    return number >= 0 && number < count ? static_cast<Tag>(number) : unspecified;
}

}  // namespace

ColourTags tagsOf(const AVCodecParameters& stream)
{
    return ColourTags{knownTag(stream.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED),
                      knownTag(stream.color_space, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED),
                      knownTag(stream.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED),
                      knownTag(stream.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED),
                      knownTag(stream.chroma_location, AVCHROMA_LOC_NB, AVCHROMA_LOC_UNSPECIFIED)};
}

AVPixelFormat pixelFormatOf(const AVCodecParameters& stream)
{
    // Meant for video streams: in an audio stream the same field numbers a sample format.
    return stream.format >= 0 && stream.format < AV_PIX_FMT_NB ? static_cast<AVPixelFormat>(stream.format)
                                                                : AV_PIX_FMT_NONE;
}

void setTags(AVFrame& frame, const ColourTags& tags)
{
    frame.color_range = tags.range;
    frame.colorspace = tags.matrix;
    frame.color_primaries = tags.primaries;
    frame.color_trc = tags.transfer;
    frame.chroma_location = tags.chromaLocation;
}

}  // namespace tubeoff::media
