/*
 * Brings decoded pictures to the output's size, pixel format and colours with swscale, along two
 * routes. Frames of a transition go through toHost into the renderer's bottom-up B,G,R memory and
 * return through fromHost; other frames go straight to the encoder's format in passOn. Where a
 * clip has another shape, fitPicture computes what to cut and where to place it, and fitted
 * applies the cut before scaling. The scaler contexts are kept between calls and changed by them,
 * so one converter must not be shared between threads.
 */
#include "frame_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "pixel_planes.h"
#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND;  // rounded to nearest: grey stays grey
// swscale takes contrast and saturation as 16.16 fixed point, so 65536 means 1.0, unchanged.
constexpr int kUnitScale = 1 << 16;
// Between two YUV matrices the picture passes through R,G,B of this depth, so that the
// change of matrix rounds once.
constexpr AVPixelFormat kWideRgb = AV_PIX_FMT_RGB48;

// An unspecified range counts as limited.
bool fullRange(AVColorRange range) { return range == AVCOL_RANGE_JPEG; }

// A scaler from one size and format to another, converting from the colours read with
// from to those of to (their matrices, where either side is R,G,B, and their ranges).
void setScaler(ScalerPtr& scaler, int width, int height, AVPixelFormat format, int toWidth, int toHeight,
               AVPixelFormat toFormat, const ColourTags& from, const ColourTags& to)
{
    // swscale returns the old context if sizes, formats and flags still match, and otherwise frees
    // it and makes a new one. Ownership is therefore released before the call and taken back after
    // it; keeping the old pointer would risk freeing it twice.
    scaler.reset(sws_getCachedContext(scaler.release(), width, height, format, toWidth, toHeight, toFormat,
                                      kScaleFlags, nullptr, nullptr, nullptr));
    if (!scaler) {
        throw MediaError(std::string("cannot convert frames of pixel format ") + av_get_pix_fmt_name(format) +
                         " to " + av_get_pix_fmt_name(toFormat));
    }
    // An R,G,B side has no matrix: it takes the YUV side's, as swscale wants both set.
    const int* fromTable = sws_getCoefficients(from.matrix != AVCOL_SPC_RGB ? from.matrix : to.matrix);
    const int* toTable = sws_getCoefficients(to.matrix != AVCOL_SPC_RGB ? to.matrix : from.matrix);
    // Set on every call, because the cached context is matched by size and format but not by
    // colours. A clip whose tags change midway would otherwise keep the old matrix.
    sws_setColorspaceDetails(scaler.get(), fromTable, fullRange(from.range) ? 1 : 0, toTable,
                             fullRange(to.range) ? 1 : 0, 0, kUnitScale, kUnitScale);
}

bool rgbFormat(AVPixelFormat format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
}

// side * num / den rounded to the nearest whole number, halves away from zero.
std::int64_t scaledSide(std::int64_t side, std::int64_t num, std::int64_t den)
{
    return av_rescale_rnd(side, num, den, AV_ROUND_NEAR_INF);
}

// Keeps a side within 1 to most: a very thin picture would round to 0, which swscale cannot take,
// and rounding may also land just above the limit.
std::int32_t atLeastOne(std::int64_t value, std::int32_t most)
{
    return static_cast<std::int32_t>(value < 1 ? 1 : (value > most ? most : value));
}

}  // namespace

void HostFrame::resize(std::int32_t frameWidth, std::int32_t frameHeight)
{
    width = frameWidth;
    height = frameHeight;
    stride = rowStrideFor(frameWidth);
    // Clears every byte, so a new frame is black, including the padding at the ends of rows.
    bytes.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frameHeight), 0);
}

Placement fitPicture(std::int32_t sourceWidth, std::int32_t sourceHeight, AVRational sourceAspect,
                     std::int32_t width, std::int32_t height, AVRational aspect, Fit fit)
{
    // The whole source onto the whole output, which is already the answer for stretch. Pad then
    // changes only place, and crop only the crop rectangle.
    Placement placement{{0, 0, sourceWidth, sourceHeight}, {0, 0, width, height}};
    if (fit == Fit::Stretch) return placement;
    // B's display shape in output pixels: the width B would have at the output's height.
    const AVRational shape = av_mul_q(av_mul_q(AVRational{sourceWidth, sourceHeight}, sourceAspect), av_inv_q(aspect));
    const std::int64_t num = shape.num;
    const std::int64_t den = shape.den;
    // With square pixels and a 1920x1080 output, 640x480 gives 1440, which is narrower, so pad
    // makes it 1440 wide at x 240. A 1920x800 picture gives 2592, which is wider, so pad makes it
    // 800 high at y 140.
    const std::int64_t widthAtHeight = scaledSide(height, num, den);
    const bool wider = widthAtHeight > width;  // B is wider than the output
    if (fit == Fit::Pad) {
        Rect& place = placement.place;
        if (wider) {
            place.height = atLeastOne(scaledSide(width, den, num), height);
            place.y = (height - place.height) / 2;
        } else {
            place.width = atLeastOne(widthAtHeight, width);
            place.x = (width - place.width) / 2;
        }
        return placement;
    }
    // Crop: the part of B with the output's shape, in B's own pixels.
    Rect& crop = placement.crop;
    if (wider) {
        // Keeps the source's full height and the share of its width that the output can show. For
        // 1920x800 into 1920x1080 that is 1920 * 1920 * 5 / (1080 * 12), rounded to 1422, at x
        // 249. The casts keep the products from overflowing 32 bits.
        crop.width = atLeastOne(scaledSide(static_cast<std::int64_t>(sourceWidth) * width, den,
                                           static_cast<std::int64_t>(height) * num),
                                sourceWidth);
        crop.x = (sourceWidth - crop.width) / 2;
    } else {
        // The other way round, the full width stays and lines are cut: 640x480 into 1920x1080
        // keeps 480 * 1080 * 4 / (1920 * 3) = 360 lines, at y 60.
        crop.height = atLeastOne(scaledSide(static_cast<std::int64_t>(sourceHeight) * height, num,
                                            static_cast<std::int64_t>(width) * den),
                                 sourceHeight);
        crop.y = (sourceHeight - crop.height) / 2;
    }
    return placement;
}

FrameConverter::FrameConverter(std::int32_t width, std::int32_t height, AVRational aspect, Fit fit,
                               AVPixelFormat outputFormat, const ColourTags& tags)
    : width_(width), height_(height), aspect_(aspect), fit_(fit), outputFormat_(outputFormat), tags_(tags)
{
}

// Returns the part of the picture to scale and sets place to where it goes. No pixels are scaled
// here; after a crop the returned frame's own width and height are the cut size, which callers
// must use instead of decoded's.
FramePtr FrameConverter::fitted(const AVFrame& decoded, Rect& place) const
{
    AVRational sourceAspect = decoded.sample_aspect_ratio;
    // FFmpeg marks an unknown pixel aspect with 0, which would make the shape 0; such pixels are
    // taken as square.
    if (sourceAspect.num <= 0 || sourceAspect.den <= 0) sourceAspect = AVRational{1, 1};
    const Placement placement = fitPicture(decoded.width, decoded.height, sourceAspect, width_, height_, aspect_, fit_);
    place = placement.place;
    FramePtr cropped = referTo(&decoded);
    const Rect& crop = placement.crop;
    if (crop.width != decoded.width || crop.height != decoded.height) {
        cropped->crop_left = static_cast<std::size_t>(crop.x);
        cropped->crop_top = static_cast<std::size_t>(crop.y);
        cropped->crop_right = static_cast<std::size_t>(decoded.width - crop.x - crop.width);
        cropped->crop_bottom = static_cast<std::size_t>(decoded.height - crop.y - crop.height);
        // Without the unaligned flag FFmpeg may move the left edge to keep the data aligned, and
        // the cut would no longer match the placement.
        check(av_frame_apply_cropping(cropped.get(), AV_FRAME_CROP_UNALIGNED), "cropping clip B");
    }
    return cropped;
}

void FrameConverter::toHost(const AVFrame& decoded, bool fit, Side side, HostFrame& out)
{
    if (out.width != width_ || out.height != height_) out.resize(width_, height_);
    Rect place{0, 0, width_, height_};
    FramePtr frame = fit ? fitted(decoded, place) : referTo(&decoded);
    // The buffer is reused from frame to frame, so the bars around a smaller picture would still
    // show the frame before.
    if (place.width != width_ || place.height != height_) std::memset(out.bytes.data(), 0, out.bytes.size());

    const auto format = static_cast<AVPixelFormat>(frame->format);
    const ColourTags read = readingTags(tagsOf(*frame), format);
    // Each side has its own scaler, since clips of different size or format taken in turn would
    // otherwise rebuild the context for every frame.
    ScalerPtr& scaler = side == Side::A ? scalerA_ : scalerB_;
    setScaler(scaler, frame->width, frame->height, format, place.width, place.height,
              AV_PIX_FMT_BGR24, read, readingTags(ColourTags{}, AV_PIX_FMT_BGR24));
    // Going down the picture means going back in memory, so place.y lines are subtracted from the
    // top line's address. Each pixel takes three bytes.
    std::uint8_t* destination[4] = {out.topLine() - static_cast<std::ptrdiff_t>(place.y) * out.stride + 3 * place.x,
                                    nullptr, nullptr, nullptr};
    const int lineSizes[4] = {out.lineStep(), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, destination, lineSizes);
}

FramePtr FrameConverter::outputFrame() const
{
    FramePtr frame = newFrame();
    frame->format = outputFormat_;
    frame->width = width_;
    frame->height = height_;
    // Format and size must be set before this, as the buffers are sized from them. The pixels are
    // not cleared, so the caller has to write them all.
    check(av_frame_get_buffer(frame.get(), 0), "output frame");
    frame->sample_aspect_ratio = aspect_;
    setTags(*frame, tags_);
    return frame;
}

// The host frame must have the output's size; only format and colours change. Reading from the top
// line with a negative step turns the bottom-up picture upright.
FramePtr FrameConverter::fromHost(const HostFrame& host)
{
    FramePtr frame = outputFrame();
    setScaler(scalerOut_, width_, height_, AV_PIX_FMT_BGR24, width_, height_, outputFormat_,
              readingTags(ColourTags{}, AV_PIX_FMT_BGR24), tags_);
    const std::uint8_t* source[4] = {host.topLine(), nullptr, nullptr, nullptr};
    const int lineSizes[4] = {host.lineStep(), 0, 0, 0};
    sws_scale(scalerOut_.get(), source, lineSizes, 0, height_, frame->data, frame->linesize);
    return frame;
}

FramePtr FrameConverter::passOn(const AVFrame& decoded, bool fit)
{
    const auto format = static_cast<AVPixelFormat>(decoded.format);
    const ColourTags read = readingTags(tagsOf(decoded), format);
    // The cheap path: no pixel is touched, and only the frame's properties are set for the
    // encoder.
    if (decoded.width == width_ && decoded.height == height_ && format == outputFormat_ && sameColours(read, tags_)) {
        FramePtr frame = referTo(&decoded);
        readyForEncoder(*frame);
        return frame;
    }
    Rect place{0, 0, width_, height_};
    FramePtr source = fit ? fitted(decoded, place) : referTo(&decoded);
    FramePtr frame = outputFrame();
    PlaneLayout layout;
    // A format without a known plane layout can still be filled whole, as each plane then starts
    // at its beginning. Only a picture smaller than the output needs the layout.
    const bool placeable = planeLayout(outputFormat_, layout);
    if (place.width != width_ || place.height != height_) {
        if (!placeable) {
            throw MediaError(std::string("cannot place pictures in frames of pixel format ") +
                             av_get_pix_fmt_name(outputFormat_));
        }
        // The picture starts on the chroma grid, so its chroma is its own.
        place.x &= ~((1 << layout.shiftX[layout.planes - 1]) - 1);
        place.y &= ~((1 << layout.shiftY[layout.planes - 1]) - 1);
        std::ptrdiff_t lines[4] = {};
        for (int p = 0; p < 4; ++p) lines[p] = frame->linesize[p];
        // Must come before scaling, which overwrites the picture's part. Black depends on the
        // range: 8-bit luma is 16 in limited range and 0 in full.
        check(av_image_fill_black(frame->data, lines, outputFormat_, tags_.range, width_, height_),
              "output frame");
    }
    std::uint8_t* destination[4] = {};
    for (int p = 0; p < 4; ++p) {
        destination[p] = p < layout.planes && placeable ? pixelAt(frame->data, frame->linesize, layout, p, place.x, place.y)
                                                         : frame->data[p];
    }
    const bool yuvToYuv = !rgbFormat(format) && !rgbFormat(outputFormat_);
    // One step is enough when the colours already agree, or when one side is R,G,B, as swscale
    // then applies the matrix in the conversion itself.
    if (sameColours(read, tags_) || !yuvToYuv) {
        setScaler(scalerPass_, source->width, source->height, format, place.width, place.height, outputFormat_, read,
                  tags_);
        sws_scale(scalerPass_.get(), source->data, source->linesize, 0, source->height, destination, frame->linesize);
    } else {
        // swscale keeps YUV's matrix from YUV to YUV: the new matrix goes through R,G,B.
        FramePtr wide = newFrame();
        wide->format = kWideRgb;
        wide->width = place.width;
        wide->height = place.height;
        check(av_frame_get_buffer(wide.get(), 0), "output frame");
        const ColourTags rgb = readingTags(ColourTags{}, kWideRgb);
        // The resizing happens in this step; the second one keeps the size and changes only format
        // and matrix.
        setScaler(scalerPass_, source->width, source->height, format, place.width, place.height, kWideRgb, read, rgb);
        sws_scale(scalerPass_.get(), source->data, source->linesize, 0, source->height, wide->data, wide->linesize);
        setScaler(scalerWide_, place.width, place.height, kWideRgb, place.width, place.height, outputFormat_, rgb, tags_);
        sws_scale(scalerWide_.get(), wide->data, wide->linesize, 0, place.height, destination, frame->linesize);
    }
    readyForEncoder(*frame);
    return frame;
}

// Both routes of passOn end here, so a frame leaves with the output's tags and aspect whatever the
// decoder had set.
void FrameConverter::readyForEncoder(AVFrame& frame) const
{
    // A decoder's picture type would force the encoder's choice of frame type.
    frame.pict_type = AV_PICTURE_TYPE_NONE;
    frame.key_frame = 0;
    av_frame_remove_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
    frame.sample_aspect_ratio = aspect_;
    setTags(frame, tags_);
}

}  // namespace tubeoff::media
