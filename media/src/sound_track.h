#pragma once
// The output's sound: each clip's sound over the output samples its frames cover, two
// clips mixed across each transition by the sound mode's gains; cut into frames for the
// audio encoder.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio_source.h"
#include "mix_timing.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

// In samples at the output's rate: clip i sounds over [starts[i], ends[i]); the
// transition between clip i and i+1 runs from starts[i+1] to ends[i], progress 1 being
// reached curve samples after its start.
struct SoundPlan {
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;
    std::int64_t curve = 1;
    std::int64_t total = 0;
    // Per clip (or none): samples its sound lands later than its picture (earlier when
    // negative), silence before it or its first samples left out.
    std::vector<std::int64_t> shifts;
};

SoundPlan soundPlan(const SequenceTiming& timing, AVRational fps, int sampleRate);

class SoundTrack {
public:
    // Opens clip i's sound when it is first needed; it is closed once its part is read.
    using SourceOpener = std::function<std::unique_ptr<AudioSource>(std::size_t clip)>;

    SoundTrack(SourceOpener open, AudioMode mode, int channels, SoundPlan plan);

    // Fills the next count samples of every channel (float planes); count never runs past
    // the end of the output.
    void next(float* const* planes, int count);
    // Reads the next count samples and drops them.
    void skip(std::int64_t count);
    std::int64_t position() const { return position_; }
    std::int64_t total() const { return plan_.total; }

private:
    // count samples of clip i's sound, shifted as planned.
    void readClip(std::size_t i, float* const* targets, int count);

    SourceOpener open_;
    AudioMode mode_;
    int channels_;
    SoundPlan plan_;
    std::int64_t position_ = 0;
    std::size_t first_ = 0;  // the first clip whose part has not ended
    std::vector<std::unique_ptr<AudioSource>> sources_;
    std::vector<std::int64_t> leads_;  // per clip: samples of its shift still to pass
    std::vector<std::vector<std::vector<float>>> read_;  // per clip, per channel: this call's samples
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
