#pragma once
// The muxer of the output: encoders for the video and the sound and the container they
// are interleaved into, with the frame rate, sample aspect ratio and colour tags of the
// output. Writes to whatever path it is given; which name that is, and keeping a failed
// run's file from the user's name, is the caller's business.
#include <string>

#include "encoding_choice.h"
#include "colour_tags.h"

namespace tubeoff::media {

struct VideoShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational aspect{1, 1};
    AVRational fps{25, 1};
    ColourTags tags;
};

class Muxer {
public:
    // Writes to path in the container chosen for shown (OUT as the user named it).
    Muxer(const std::string& path, const std::string& shown, const Encoding& encoding, const VideoShape& shape);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Encodes video frame index (its pts is set here) and audio frames whose pts counts
    // samples; the muxer interleaves the packets.
    void writeVideo(AVFrame& frame, std::int64_t index);
    void writeAudio(AVFrame& frame);
    // Samples per audio frame the encoder takes (the last frame may be shorter).
    int audioFrameSamples() const;

    // Flushes the encoders and writes the trailer; the file is complete after it.
    void finish();

    std::string videoCodecName() const;
    std::string audioCodecName() const;

private:
    void send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);

    std::string shown_;
    AVFormatContext* muxer_ = nullptr;
    CodecPtr video_;
    CodecPtr audio_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    PacketPtr packet_;
};

}  // namespace tubeoff::media
