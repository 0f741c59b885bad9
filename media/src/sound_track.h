#pragma once
// The output's sound: A's up to the transition, the two mixed across it by the sound
// mode's gains, then B's; cut into frames for the audio encoder.
#include <cstdint>
#include <vector>

#include "audio_source.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

struct SoundTiming {
    std::int64_t start = 0;  // first sample of the transition; B's sound begins here
    std::int64_t curve = 1;  // samples from progress 0 to progress 1
    std::int64_t end = 0;    // first sample after the transition; A's sound is not used from here
    std::int64_t total = 0;  // samples in the output
};

// Samples of each mark at sampleRate for the output's frame grid.
SoundTiming soundTiming(std::int64_t offsetFrames, std::int64_t transitionFrames, std::int64_t totalFrames,
                        AVRational fps, int sampleRate);

class SoundTrack {
public:
    SoundTrack(AudioSource& a, AudioSource& b, AudioMode mode, int channels, const SoundTiming& timing);

    // Fills the next count samples of every channel (float planes); count never runs past
    // the end of the output.
    void next(float* const* planes, int count);
    std::int64_t position() const { return position_; }
    std::int64_t total() const { return timing_.total; }

private:
    AudioSource& a_;
    AudioSource& b_;
    AudioMode mode_;
    int channels_;
    SoundTiming timing_;
    std::int64_t position_ = 0;
    std::vector<std::vector<float>> fromA_;
    std::vector<std::vector<float>> fromB_;
};

// Feeds the sound track to an encoder in frames of its size and sample format.
class SoundFramer {
public:
    SoundFramer(SoundTrack& track, int frameSamples, AVSampleFormat format, int sampleRate,
                const AVChannelLayout& layout);

    // The next frame, its pts counting samples, holding the samples up to `until` at
    // most; nullptr when fewer than a whole frame remain before until (and the track has
    // more), or the track has ended.
    FramePtr next(std::int64_t until);

private:
    SoundTrack& track_;
    int frameSamples_;
    AVSampleFormat format_;
    int sampleRate_;
    const AVChannelLayout& layout_;
    ResamplerPtr converter_;
    std::vector<std::vector<float>> planes_;
};

}  // namespace tubeoff::media
