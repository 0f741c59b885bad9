#include "frame_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

constexpr int kScaleFlags = SWS_BICUBIC;
constexpr std::int32_t kHdHeight = 720;  // untagged pictures this tall are taken as BT.709
constexpr int kUnitScale = 1 << 16;

// The matrix a picture is converted with: its tag, else what players assume for its size.
int matrixFor(AVColorSpace tagged, std::int32_t height)
{
    if (tagged != AVCOL_SPC_UNSPECIFIED && tagged != AVCOL_SPC_RESERVED && tagged != AVCOL_SPC_RGB) return tagged;
    return height >= kHdHeight ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

bool fullRange(AVColorRange range) { return range == AVCOL_RANGE_JPEG; }

// side * num / den rounded to the nearest whole number, halves away from zero.
std::int64_t scaledSide(std::int64_t side, std::int64_t num, std::int64_t den)
{
    return av_rescale_rnd(side, num, den, AV_ROUND_NEAR_INF);
}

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
    bytes.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frameHeight), 0);
}

Placement fitPicture(std::int32_t sourceWidth, std::int32_t sourceHeight, AVRational sourceAspect,
                     std::int32_t width, std::int32_t height, AVRational aspect, Fit fit)
{
    Placement placement{{0, 0, sourceWidth, sourceHeight}, {0, 0, width, height}};
    if (fit == Fit::Stretch) return placement;
    // B's display shape in output pixels: the width B would have at the output's height.
    const AVRational shape = av_mul_q(av_mul_q(AVRational{sourceWidth, sourceHeight}, sourceAspect), av_inv_q(aspect));
    const std::int64_t num = shape.num;
    const std::int64_t den = shape.den;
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
        crop.width = atLeastOne(scaledSide(static_cast<std::int64_t>(sourceWidth) * width, den,
                                           static_cast<std::int64_t>(height) * num),
                                sourceWidth);
        crop.x = (sourceWidth - crop.width) / 2;
    } else {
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

void FrameConverter::toHost(const AVFrame& decoded, bool fitted, HostFrame& out)
{
    if (out.width != width_ || out.height != height_) out.resize(width_, height_);
    FramePtr cropped;
    const AVFrame* frame = &decoded;
    Placement placement{{0, 0, decoded.width, decoded.height}, {0, 0, width_, height_}};
    if (fitted) {
        AVRational sourceAspect = decoded.sample_aspect_ratio;
        if (sourceAspect.num <= 0 || sourceAspect.den <= 0) sourceAspect = AVRational{1, 1};
        placement = fitPicture(decoded.width, decoded.height, sourceAspect, width_, height_, aspect_, fit_);
        const Rect& crop = placement.crop;
        if (crop.width != decoded.width || crop.height != decoded.height) {
            cropped = referTo(&decoded);
            cropped->crop_left = static_cast<std::size_t>(crop.x);
            cropped->crop_top = static_cast<std::size_t>(crop.y);
            cropped->crop_right = static_cast<std::size_t>(decoded.width - crop.x - crop.width);
            cropped->crop_bottom = static_cast<std::size_t>(decoded.height - crop.y - crop.height);
            check(av_frame_apply_cropping(cropped.get(), AV_FRAME_CROP_UNALIGNED), "cropping clip B");
            frame = cropped.get();
        }
    }
    const Rect& place = placement.place;
    if (place.width != width_ || place.height != height_) std::memset(out.bytes.data(), 0, out.bytes.size());

    ScalerPtr& scaler = fitted ? scalerB_ : scalerA_;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height, format, place.width,
                                      place.height, AV_PIX_FMT_BGR24, kScaleFlags, nullptr, nullptr, nullptr));
    if (!scaler) throw MediaError("cannot convert frames of pixel format " + std::string(av_get_pix_fmt_name(format)));
    const int* table = sws_getCoefficients(matrixFor(frame->colorspace, frame->height));
    sws_setColorspaceDetails(scaler.get(), table, fullRange(frame->color_range) ? 1 : 0, table, 1, 0, kUnitScale,
                             kUnitScale);

    std::uint8_t* destination[4] = {out.topLine() - static_cast<std::ptrdiff_t>(place.y) * out.stride + 3 * place.x,
                                    nullptr, nullptr, nullptr};
    const int lineSizes[4] = {out.lineStep(), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, destination, lineSizes);
}

FramePtr FrameConverter::fromHost(const HostFrame& host)
{
    FramePtr frame = newFrame();
    frame->format = outputFormat_;
    frame->width = width_;
    frame->height = height_;
    check(av_frame_get_buffer(frame.get(), 0), "output frame");
    frame->sample_aspect_ratio = aspect_;
    frame->color_range = tags_.range;
    frame->colorspace = tags_.matrix;
    frame->color_primaries = tags_.primaries;
    frame->color_trc = tags_.transfer;
    frame->chroma_location = tags_.chromaLocation;

    scalerOut_.reset(sws_getCachedContext(scalerOut_.release(), width_, height_, AV_PIX_FMT_BGR24, width_, height_,
                                          outputFormat_, kScaleFlags, nullptr, nullptr, nullptr));
    if (!scalerOut_) {
        throw MediaError("cannot convert frames to pixel format " + std::string(av_get_pix_fmt_name(outputFormat_)));
    }
    const int* table = sws_getCoefficients(matrixFor(tags_.matrix, height_));
    sws_setColorspaceDetails(scalerOut_.get(), table, 1, table, fullRange(tags_.range) ? 1 : 0, 0, kUnitScale,
                             kUnitScale);
    const std::uint8_t* source[4] = {host.topLine(), nullptr, nullptr, nullptr};
    const int lineSizes[4] = {host.lineStep(), 0, 0, 0};
    sws_scale(scalerOut_.get(), source, lineSizes, 0, height_, frame->data, frame->linesize);
    return frame;
}

}  // namespace tubeoff::media
