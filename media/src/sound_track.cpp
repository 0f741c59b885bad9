/*
 * Turns clip timing in video frames into spans of samples, mixes the clips over those spans and
 * cuts the mix into encoder frames. The track runs forward only: reading and skipping both go
 * through SoundTrack::next, which advances the one position that SoundFramer also takes its
 * timestamps from. A clip's source is opened when a call first reaches its span and released once
 * the span has passed, so earlier samples cannot be read again.
 */
#include "sound_track.h"

#include <utility>

#include "mix_timing.h"

namespace tubeoff::media {

namespace {
std::int64_t samplesAt(std::int64_t frames, AVRational fps, int sampleRate)
{
    // Converted from the absolute frame number, so rounding does not add up over the clips: at
    // 30000/1001 fps and 48000 Hz, frame 1 falls on 1602 (from 1601.6) and frame 5 on exactly
    // 8008.
    return av_rescale_rnd(frames, static_cast<std::int64_t>(sampleRate) * fps.den, fps.num, AV_ROUND_NEAR_INF);
}
}  // namespace

SoundPlan soundPlan(const SequenceTiming& timing, AVRational fps, int sampleRate)
{
    SoundPlan plan;
    for (std::size_t i = 0; i < timing.starts.size(); ++i) {
        plan.starts.push_back(samplesAt(timing.starts[i], fps, sampleRate));
        plan.ends.push_back(samplesAt(timing.starts[i] + timing.frames[i], fps, sampleRate));
    }
    // One frame short of the transition, so its last frame is at full progress: 13 frames at 25
    // fps and 48000 Hz give 12 * 1920 = 23040. A transition of one frame or none would give zero
    // or less, hence the floor of 1 for the division in SoundTrack::next.
    const std::int64_t curve = samplesAt(timing.transition - 1, fps, sampleRate);
    plan.curve = curve > 0 ? curve : 1;
    plan.total = samplesAt(timing.total, fps, sampleRate);
    return plan;
}

SoundTrack::SoundTrack(SourceOpener open, AudioMode mode, int channels, SoundPlan plan)
    : open_(std::move(open)), mode_(mode), channels_(channels), plan_(std::move(plan)),
      sources_(plan_.starts.size()), leads_(plan_.starts.size(), 0), read_(plan_.starts.size())
{
    for (std::size_t i = 0; i < plan_.shifts.size() && i < leads_.size(); ++i) leads_[i] = plan_.shifts[i];
}

void SoundTrack::readClip(std::size_t i, float* const* targets, int count)
{
    // A reference, so the part of the shift used up here carries over to the next call. With count
    // 1024, a lead of -1500 drops 1024 and then 476 samples before the real read; a lead of 1500
    // gives 1024 silent samples now and 476 in the next call. count must be above zero, or a
    // negative lead would never shrink.
    std::int64_t& lead = leads_[i];
    std::vector<float*> at(targets, targets + channels_);
    while (lead < 0) {
        // Samples before the shifted start, read into the targets and overwritten.
        const int dropped = static_cast<int>(-lead < count ? -lead : count);
        sources_[i]->read(at.data(), dropped);
        lead += dropped;
    }
    // The targets hold zeros: silence before a later start.
    const int silent = static_cast<int>(lead < count ? lead : count);
    lead -= silent;
    for (float*& target : at) target += silent;
    sources_[i]->read(at.data(), count - silent);
}

void SoundTrack::skip(std::int64_t count)
{
    constexpr int kChunk = 4096;
    std::vector<std::vector<float>> scratch(static_cast<std::size_t>(channels_), std::vector<float>(kChunk));
    std::vector<float*> planes;
    for (std::vector<float>& plane : scratch) planes.push_back(plane.data());
    while (count > 0) {
        const int n = static_cast<int>(count < kChunk ? count : kChunk);
        // Goes through the full mix so that sources, shifts and position end up where ordinary
        // reading would leave them.
        next(planes.data(), n);
        count -= n;
    }
}

void SoundTrack::next(float* const* planes, int count)
{
    const std::int64_t from = position_;
    const std::int64_t to = from + count;
    const std::size_t n = plan_.starts.size();
    // Each clip sounding in [from, to) reads its part of it.
    std::size_t last = first_;
    for (std::size_t i = first_; i < n && plan_.starts[i] < to; ++i) {
        // Marks how far the buffers are filled for this call; the mixing below looks at no clip
        // beyond it. Even a clip with nothing to read here gets zeroed buffers, since the mix may
        // still index them.
        last = i;
        auto& read = read_[i];
        read.resize(static_cast<std::size_t>(channels_));
        std::vector<float*> targets(static_cast<std::size_t>(channels_));
        for (int c = 0; c < channels_; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            read[ci].assign(static_cast<std::size_t>(count), 0.0f);
            targets[ci] = read[ci].data();
        }
        const std::int64_t begin = from > plan_.starts[i] ? from : plan_.starts[i];
        const std::int64_t end = to < plan_.ends[i] ? to : plan_.ends[i];
        if (end <= begin) continue;
        if (!sources_[i]) sources_[i] = open_(i);
        for (float*& target : targets) target += begin - from;
        readClip(i, targets.data(), static_cast<int>(end - begin));
    }
    std::size_t clip = first_;
    for (std::int64_t s = from; s < to; ++s) {
        while (clip + 1 < n && s >= plan_.ends[clip]) ++clip;
        const auto at = static_cast<std::size_t>(s - from);
        // At most two clips sound in one sample. With starts[clip + 1] at 96000 and a curve of
        // 23040, sample 107520 is at progress 0.5.
        const bool joined = clip + 1 < n && clip + 1 <= last && s >= plan_.starts[clip + 1];
        const Gains gains = joined ? soundGains(mode_, static_cast<double>(s - plan_.starts[clip + 1]) /
                                                           static_cast<double>(plan_.curve))
                                   : Gains{1.0, 0.0};
        for (int c = 0; c < channels_; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const double next = joined ? static_cast<double>(read_[clip + 1][ci][at]) : 0.0;
            planes[c][at] = static_cast<float>(gains.a * read_[clip][ci][at] + gains.b * next);
        }
    }
    // Parts that have ended close their clip's sound.
    while (first_ < n && plan_.ends[first_] <= to && first_ + 1 < n) {
        sources_[first_].reset();
        read_[first_].clear();
        ++first_;
    }
    position_ = to;
}

// The layout is held by reference and must outlive the framer. Rate and channels are the same on
// both sides of the converter, so it changes only the sample format and gives back as many samples
// as it takes.
SoundFramer::SoundFramer(SoundTrack& track, int frameSamples, AVSampleFormat format, int sampleRate,
                         const AVChannelLayout& layout)
    : track_(track), frameSamples_(frameSamples), format_(format), sampleRate_(sampleRate), layout_(layout),
      planes_(static_cast<std::size_t>(layout.nb_channels), std::vector<float>(static_cast<std::size_t>(frameSamples)))
{
    if (format_ != AV_SAMPLE_FMT_FLTP) {
        SwrContext* raw = nullptr;
        // FFmpeg 5 takes the layouts through non-const pointers but only reads them.
        AVChannelLayout* same = const_cast<AVChannelLayout*>(&layout);
        check(swr_alloc_set_opts2(&raw, same, format, sampleRate, same, AV_SAMPLE_FMT_FLTP, sampleRate, 0, nullptr),
              "sound");
        converter_.reset(raw);
        check(swr_init(converter_.get()), "sound");
    }
}

FramePtr SoundFramer::next(std::int64_t until)
{
    const std::int64_t position = track_.position();
    const std::int64_t limit = until < track_.total() ? until : track_.total();
    const std::int64_t left = limit - position;
    if (left <= 0) return nullptr;
    // A short frame is allowed only at the end of the track. With frames of 1024, position 2048
    // and until 3000, the 952 samples left wait for a later call, unless the total is 3000 too.
    if (left < frameSamples_ && limit < track_.total()) return nullptr;
    const int count = static_cast<int>(left < frameSamples_ ? left : frameSamples_);

    FramePtr frame = newFrame();
    frame->format = format_;
    frame->nb_samples = count;
    frame->sample_rate = sampleRate_;
    check(av_channel_layout_copy(&frame->ch_layout, &layout_), "sound");
    check(av_frame_get_buffer(frame.get(), 0), "sound");
    // The position from before the read below, which moves the track on by count.
    frame->pts = position;
    if (!converter_) {
        // Planar float is the track's own form, so it mixes straight into the frame's buffers.
        track_.next(reinterpret_cast<float* const*>(frame->extended_data), count);
        return frame;
    }
    std::vector<float*> planes(planes_.size());
    for (std::size_t c = 0; c < planes_.size(); ++c) planes[c] = planes_[c].data();
    track_.next(planes.data(), count);
    std::vector<const std::uint8_t*> in(planes_.size());
    for (std::size_t c = 0; c < planes_.size(); ++c) in[c] = reinterpret_cast<const std::uint8_t*>(planes[c]);
    check(swr_convert(converter_.get(), frame->extended_data, count, in.data(), count), "sound");
    return frame;
}

}  // namespace tubeoff::media
