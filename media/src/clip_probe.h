#pragma once
// What a clip holds, read from its container before any frame is decoded.
#include <optional>
#include <string>

#include "av_support.h"
#include "colour_tags.h"

namespace tubeoff::media {

struct ClipVideo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational sampleAspect{1, 1};
    AVRational frameRate{0, 1};  // 0/1 when the container gives none
    ColourTags tags;
};

struct ClipSound {
    int sampleRate = 0;
    AVChannelLayout layout{};  // owned copy; freed by ClipInfo
};

struct ClipInfo {
    std::string path;
    double duration = 0.0;      // seconds of video
    double startSeconds = 0.0;  // the video's first timestamp: the clip's time 0
    ClipVideo video;
    std::optional<ClipSound> sound;

    ClipInfo() = default;
    ClipInfo(const ClipInfo&) = delete;
    ClipInfo& operator=(const ClipInfo&) = delete;
    ClipInfo(ClipInfo&&) noexcept;
    ~ClipInfo();
};

// Opens path and finds its streams: the best video stream, and audio if any.
// Throws MediaError naming path when it cannot be opened or read, has no video stream,
// or tells neither its duration nor a frame size.
InputPtr openClip(const std::string& path);
ClipInfo probeClip(const std::string& path);

// The decoder of a clip's best stream of one kind ("audio" or "video" in messages); every
// other stream of the input is discarded. Throws MediaError naming path when the clip has
// no such stream or its decoder cannot be opened.
struct StreamDecoder {
    int stream = -1;
    AVRational timeBase{1, 1};
    CodecPtr decoder;
};
StreamDecoder openStreamDecoder(AVFormatContext& input, AVMediaType kind, const std::string& path,
                                int threadCount);

// Reads the next packet of stream into packet, dropping the packets of other streams on
// the way. Returns what the demuxer said: 0, AVERROR_EOF at the end, else its error.
int readStreamPacket(AVFormatContext& input, int stream, AVPacket& packet);

}  // namespace tubeoff::media
