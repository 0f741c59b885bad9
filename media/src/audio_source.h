#pragma once
// A clip's sound as a stream of float planar samples at the output's rate and channel
// layout, starting at the clip's time 0; silence where the clip has none.
#include <cstdint>
#include <string>

#include "av_support.h"

namespace tubeoff::media {

// The sample, at sampleRate from the clip's time 0 (origin seconds), where sound stamped
// stamp in timeBase starts; rounded to the nearest sample.
double soundSampleAt(std::int64_t stamp, AVRational timeBase, double originSeconds, int sampleRate);
inline constexpr double kMostSoundSamples = 1 << 30;  // beyond: a timestamp not taken

class AudioSource {
public:
    // Silent: a clip without sound.
    AudioSource(int channels);
    // The best audio stream of input, the clip path opened; origin is the clip's time 0
    // in seconds.
    AudioSource(InputPtr input, const std::string& path, double originSeconds, int sampleRate,
                const AVChannelLayout& layout);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Fills count samples of each channel plane with the next samples, zeros once the
    // sound has ended. Throws MediaError naming the file and time when decoding fails.
    void read(float* const* planes, int count);

private:
    bool decodeMore();  // false at the end
    void take(AVFrame& frame);

    std::string path_;
    double origin_ = 0.0;
    int sampleRate_ = 0;
    int channels_ = 0;
    InputPtr input_;
    CodecPtr decoder_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    ResamplerPtr resampler_;
    AVChannelLayout layout_{};
    FifoPtr fifo_;
    PacketPtr packet_;
    FramePtr frame_;
    bool ended_ = false;
    double lastPacketSeconds_ = 0.0;
    std::int64_t toDrop_ = 0;  // samples before the clip's time 0
};

}  // namespace tubeoff::media
