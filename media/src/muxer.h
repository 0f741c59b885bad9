#pragma once
// The muxer of the output: encoders for the video and the sound and the container they
// are interleaved into, with the frame rate, sample aspect ratio and colour tags of the
// output. Writes to whatever path it is given; which name that is, and keeping a failed
// run's file from the user's name, is the caller's business.
#include <string>

#include "colour_tags.h"
#include "copy_plan.h"
#include "encoding_choice.h"

namespace tubeoff::media {

struct VideoShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational aspect{1, 1};
    AVRational fps{25, 1};
    ColourTags tags;
};

// The sound's encoder as the container takes it. Throws MediaError naming shown.
CodecPtr openAudioEncoder(const AudioEncoding& encoding, const AVOutputFormat& container, const std::string& shown);

class Muxer {
public:
    // Writes to path in the container chosen for shown (OUT as the user named it). With
    // copied, the video stream is that stream, and the video encoder is set up to write
    // packets that stand beside its own: its profile, level and reordering, parameter sets
    // of other ids listed beside the stream's. Throws MediaError when that encoder cannot
    // be set up, before anything is written.
    Muxer(const std::string& path, const std::string& shown, const Encoding& encoding, const VideoShape& shape,
          const CopiedStream* copied = nullptr);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Encodes video frame index (its pts is set here) and audio frames whose pts counts
    // samples; the muxer interleaves the packets.
    void writeVideo(AVFrame& frame, std::int64_t index);
    void writeAudio(AVFrame& frame);
    // A sound packet made elsewhere (copied, or from another encoder of the same
    // settings); its timestamps count samples.
    void writeSoundPacket(AVPacket& packet);
    // A packet of a copied stream; its timestamps and duration count output frames.
    void writeCopiedVideo(AVPacket& packet);
    // Ends the encoded span: the encoder's last packets are written, and the next frame
    // starts a new span with a new encoder (its first frame a key frame).
    void endEncodedSpan();
    // Samples per audio frame the encoder takes (the last frame may be shorter).
    int audioFrameSamples() const;

    // Flushes the encoders and writes the trailer; the file is complete after it.
    void finish();

    std::string videoCodecName() const;
    std::string audioCodecName() const;

private:
    void openVideoEncoder();
    void send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);
    void write(AVPacket& packet, AVRational timeBase, AVStream* stream);

    std::string shown_;
    VideoShape shape_;
    VideoEncoding videoEncoding_;
    std::string matchOptions_;  // x264 parameters that match the copied stream, if any
    int lengthSize_ = 0;        // of each unit's length in a copied H.264 stream's samples
    Bytes encoderHeaders_;      // the first encoder's parameter sets
    bool spanEnded_ = false;
    std::int64_t framesInSpan_ = 0;  // sent to the current video encoder
    AVFormatContext* muxer_ = nullptr;
    CodecPtr video_;
    CodecPtr audio_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    PacketPtr packet_;
};

}  // namespace tubeoff::media
