#pragma once
// The container, encoders and pixel format of the output, from OUT's extension and the
// encoding options; every name is checked before anything is written.
#include <cstdint>
#include <optional>
#include <string>

#include "av_support.h"

namespace tubeoff::media {

struct VideoEncoding {
    const AVCodec* codec = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    std::optional<int> crf;             // set when the encoder has a constant-quality setting
    std::optional<int> qscale;          // the same for FFmpeg's own MPEG-style encoders
    std::optional<std::string> preset;  // set when the encoder has presets
    std::int64_t bitrate = 0;           // 0: constant quality
    std::int64_t maxRate = 0;
    std::int64_t bufferSize = 0;
    bool quietLibrary = true;           // the encoder library's own log lines (x265's) off
};

struct AudioEncoding {
    const AVCodec* codec = nullptr;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int sampleRate = 0;
    AVChannelLayout layout{};  // owned; freed by Encoding
    std::int64_t bitrate = 0;
};

struct Encoding {
    const AVOutputFormat* container = nullptr;
    VideoEncoding video;
    std::optional<AudioEncoding> audio;
    std::string note;  // sound left out because the container holds none

    Encoding() = default;
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;
    ~Encoding();
};

inline constexpr std::int64_t kDefaultAudioBitrate = 192000;

// clipFormat: clip A's pixel format, the output's when the encoder takes it and none is
// asked for. layout: the sound's channels at sampleRate, or nullptr for an output
// without sound. Throws MediaError naming the option or OUT.
void chooseEncoding(const MixSettings& settings, AVPixelFormat clipFormat, int sampleRate,
                    const AVChannelLayout* layout, Encoding& out);

}  // namespace tubeoff::media
