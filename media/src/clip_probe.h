#pragma once
// What a clip holds, read from its container (and, where the header does not tell the
// video's length, from its packets) before any frame is decoded.
#include <optional>
#include <string>

#include "av_support.h"
#include "colour_tags.h"
#include "upright_frames.h"

namespace tubeoff::media {

struct ClipVideo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational sampleAspect{1, 1};
    AVRational frameRate{0, 1};  // 0/1 when the container gives none
    ColourTags tags;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // as stored
    Orientation turn;                             // that shows it upright
};

struct ClipSound {
    int sampleRate = 0;
    AVChannelLayout layout{};  // owned copy; freed by ClipInfo
};

struct ClipInfo {
    std::string path;
    double duration = 0.0;      // seconds of video (0 for a still picture)
    double startSeconds = 0.0;  // the video's first timestamp: the clip's time 0
    bool still = false;         // a picture file: one frame, shown as long as asked
    ClipVideo video;
    std::optional<ClipSound> sound;

    ClipInfo() = default;
    ClipInfo(const ClipInfo&) = delete;
    ClipInfo& operator=(const ClipInfo&) = delete;
    ClipInfo(ClipInfo&&) noexcept;
    ~ClipInfo();
};

// The largest width or height, and frame rate, a clip may declare.
inline constexpr std::int32_t kMaxClipSide = 16384;
inline constexpr double kMaxClipFps = 1000.0;
// A file whose data ends this much before the length its header declares is cut short.
inline constexpr double kTruncationSlack = 0.25;  // seconds

// The clip's video stream: the best one that is not an attached picture (cover art).
// Throws MediaError naming path when there is none.
int videoStreamOf(AVFormatContext& input, const std::string& path);

// Probes path (opened as a local file), or an input already opened and named path.
// Throws MediaError naming path when it cannot be opened or read, has no video stream,
// declares a size, time base or frame rate beyond the limits, tells no length that
// reading can find, or ends before the length its header declares.
ClipInfo probeClip(const std::string& path);
ClipInfo probeInput(AVFormatContext& input, const std::string& path);

// The decoder of a clip's stream of one kind ("audio" or "video" in messages): the
// video stream videoStreamOf picks, the best audio stream; every other stream of the
// input is discarded. Throws MediaError naming path when the clip has no such stream or
// its decoder cannot be opened.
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
