#include "sound_track.h"

#include "mix_timing.h"

namespace tubeoff::media {

namespace {
std::int64_t samplesAt(std::int64_t frames, AVRational fps, int sampleRate)
{
    return av_rescale_rnd(frames, static_cast<std::int64_t>(sampleRate) * fps.den, fps.num, AV_ROUND_NEAR_INF);
}
}  // namespace

SoundTiming soundTiming(std::int64_t offsetFrames, std::int64_t transitionFrames, std::int64_t totalFrames,
                        AVRational fps, int sampleRate)
{
    SoundTiming timing;
    timing.start = samplesAt(offsetFrames, fps, sampleRate);
    timing.end = samplesAt(offsetFrames + transitionFrames, fps, sampleRate);
    const std::int64_t curve = samplesAt(transitionFrames - 1, fps, sampleRate);
    timing.curve = curve > 0 ? curve : 1;
    timing.total = samplesAt(totalFrames, fps, sampleRate);
    return timing;
}

SoundTrack::SoundTrack(AudioSource& a, AudioSource& b, AudioMode mode, int channels, const SoundTiming& timing)
    : a_(a), b_(b), mode_(mode), channels_(channels), timing_(timing),
      fromA_(static_cast<std::size_t>(channels)), fromB_(static_cast<std::size_t>(channels))
{
}

void SoundTrack::next(float* const* planes, int count)
{
    const std::int64_t from = position_;
    const std::int64_t to = from + count;
    std::vector<float*> a(static_cast<std::size_t>(channels_));
    std::vector<float*> b(static_cast<std::size_t>(channels_));
    for (int c = 0; c < channels_; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        fromA_[ci].assign(static_cast<std::size_t>(count), 0.0f);
        fromB_[ci].assign(static_cast<std::size_t>(count), 0.0f);
        a[ci] = fromA_[ci].data();
        b[ci] = fromB_[ci].data();
    }
    // A's sound is read up to the transition's end, B's from its start.
    const std::int64_t aCount = (to < timing_.end ? to : timing_.end) - from;
    if (aCount > 0) a_.read(a.data(), static_cast<int>(aCount));
    const std::int64_t bFrom = from > timing_.start ? from : timing_.start;
    if (to > bFrom) {
        std::vector<float*> bAt(b);
        for (float*& plane : bAt) plane += bFrom - from;
        b_.read(bAt.data(), static_cast<int>(to - bFrom));
    }
    for (std::int64_t s = from; s < to; ++s) {
        const auto i = static_cast<std::size_t>(s - from);
        Gains gains{1.0, 0.0};
        if (s >= timing_.end) {
            gains = Gains{0.0, 1.0};
        } else if (s >= timing_.start) {
            gains = soundGains(mode_, static_cast<double>(s - timing_.start) / static_cast<double>(timing_.curve));
        }
        for (int c = 0; c < channels_; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            planes[c][i] = static_cast<float>(gains.a * fromA_[ci][i] + gains.b * fromB_[ci][i]);
        }
    }
    position_ = to;
}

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
    if (left < frameSamples_ && limit < track_.total()) return nullptr;
    const int count = static_cast<int>(left < frameSamples_ ? left : frameSamples_);

    FramePtr frame = newFrame();
    frame->format = format_;
    frame->nb_samples = count;
    frame->sample_rate = sampleRate_;
    check(av_channel_layout_copy(&frame->ch_layout, &layout_), "sound");
    check(av_frame_get_buffer(frame.get(), 0), "sound");
    frame->pts = position;
    if (!converter_) {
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
