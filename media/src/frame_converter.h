#pragma once
// Frames between the decoders, the renderer and the encoder. The renderer takes the
// host's frame memory: B, G, R bytes, rows padded to four bytes, row 0 at the lowest
// address holding the picture's bottom line. swscale writes and reads it directly, from
// the last row upwards with a negative line size.
#include <cstdint>
#include <vector>

#include "av_support.h"
#include "colour_tags.h"

namespace tubeoff::media {

struct HostFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> bytes;

    void resize(std::int32_t frameWidth, std::int32_t frameHeight);
    // The picture's top line, and the distance from one picture line to the next below.
    std::uint8_t* topLine() { return bytes.data() + static_cast<std::size_t>(height - 1) * stride; }
    const std::uint8_t* topLine() const { return bytes.data() + static_cast<std::size_t>(height - 1) * stride; }
    int lineStep() const { return -stride; }
};

// Where clip B's picture goes in the output: the part of B taken (crop) and the part of
// the output it covers (place), both from the picture's top left.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
struct Placement {
    Rect crop;
    Rect place;
};

// B (sourceWidth x sourceHeight pixels of aspect sourceAspect) brought to the output's
// size and pixel aspect so that its picture keeps its shape: pad fits it inside with
// black around, crop fills the output and cuts what is over, stretch fills the output.
Placement fitPicture(std::int32_t sourceWidth, std::int32_t sourceHeight, AVRational sourceAspect,
                     std::int32_t width, std::int32_t height, AVRational aspect, Fit fit);

// The conversions of one thread to the output's size, pixel format and colour tags: its
// own scaler contexts, reused from frame to frame.
class FrameConverter {
public:
    FrameConverter(std::int32_t width, std::int32_t height, AVRational aspect, Fit fit, AVPixelFormat outputFormat,
                   const ColourTags& tags);

    // A decoded frame of the transition's side A or B, read with its own colour tags;
    // fit brings it to the output's size (else it has that size).
    enum class Side { A, B };
    void toHost(const AVFrame& frame, bool fit, Side side, HostFrame& out);
    // A new frame in the encoder's pixel format, carrying the output's tags and aspect.
    FramePtr fromHost(const HostFrame& frame);
    // A decoded frame outside the transition, for the encoder: the frame itself where it
    // has the output's size, pixel format and colours; else one scaling step from its
    // format to the output's (through R,G,B only to change a YUV matrix).
    FramePtr passOn(const AVFrame& frame, bool fit);

private:
    FramePtr fitted(const AVFrame& decoded, Rect& place) const;
    FramePtr outputFrame() const;
    void readyForEncoder(AVFrame& frame) const;

    std::int32_t width_;
    std::int32_t height_;
    AVRational aspect_;
    Fit fit_;
    AVPixelFormat outputFormat_;
    ColourTags tags_;
    ScalerPtr scalerA_;
    ScalerPtr scalerB_;
    ScalerPtr scalerOut_;
    ScalerPtr scalerPass_;
    ScalerPtr scalerWide_;
};

}  // namespace tubeoff::media
