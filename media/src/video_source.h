#pragma once
// A clip's decoded video frames, picked by time on the output's frame grid.
#include <cstdint>
#include <string>

#include "av_support.h"

namespace tubeoff::media {

// The threads a video decoder takes with `processors` to run on: one per processor, at
// most kMostDecoderThreads; kDecodersOwnCount where processors is 0 (unknown). Each of a
// decoder's frame threads holds about two decoded frames, and past 8 threads a
// 3840x2160 clip decoded no faster.
inline constexpr std::int32_t kMostDecoderThreads = 8;
inline constexpr std::int32_t kDecodersOwnCount = 0;  // the decoder picks its threads
std::int32_t videoDecoderThreads(std::int32_t processors);

class VideoSource {
public:
    // input: the clip, opened; origin: the clip's time 0 in seconds (its video's first
    // timestamp); length: how long its video lasts from there, 0 for a still picture
    // (its one frame is shown for as long as asked); frameSeconds: one frame's time;
    // decoderThreads: as videoDecoderThreads gives. The decoded frames are the same
    // whatever the number of threads.
    VideoSource(InputPtr input, const std::string& path, double originSeconds, double lengthSeconds,
                double frameSeconds, std::int32_t decoderThreads);

    // The frame shown at output grid index (non-decreasing from call to call): the last
    // frame starting before the middle of that grid step, else the clip's first frame.
    // Valid until the next call. Throws MediaError naming the file and the time when
    // decoding fails, when the clip has no frame at all, or when its frames end before
    // its length (a file cut short).
    const AVFrame& frameAt(std::int64_t gridIndex, AVRational fps);

    // Before the first frameAt: reading starts at the key frame at or before seconds from
    // the origin, for a caller that needs no earlier frame.
    void readFrom(double seconds);

private:
    bool seekNear(double seconds);    // to the key frame at or before seconds of the stream's time
    void decodeFirst();               // current_ and next_ from where reading stands
    bool decodeNext(FramePtr& into);  // false at the end of the stream
    double frameSeconds(const AVFrame& frame);
    std::string where() const;  // for messages: the last frame decoded

    std::string path_;
    double origin_;
    double length_;
    double frameSeconds_;
    InputPtr input_;
    CodecPtr decoder_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    PacketPtr packet_;
    bool draining_ = false;
    bool ended_ = false;
    double lastSeconds_ = 0.0;
    bool decodedAny_ = false;
    FramePtr current_;
    FramePtr next_;
    bool hasNext_ = false;
    double nextSeconds_ = 0.0;
    bool sought_ = false;        // reading began at a seek to the origin
    double startSeconds_ = 0.0;  // the stream's first timestamp
    double firstSeconds_ = 0.0;  // the first frame decoded, from the origin
    double readFrom_ = 0.0;      // where reading was asked to start, from the origin
};

}  // namespace tubeoff::media
