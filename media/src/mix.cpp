#include "tubeoff/mix.h"

#include <cmath>
#include <memory>

#include "audio_source.h"
#include "clip_input.h"
#include "clip_probe.h"
#include "encoding_choice.h"
#include "frame_pipeline.h"
#include "mix_timing.h"
#include "muxer.h"
#include "sound_track.h"
#include "video_source.h"

namespace tubeoff::media {

namespace {

constexpr std::int64_t kFramesAheadPerThread = 2;  // bounds memory, keeps every thread busy

AVRational outputRate(const MixSettings& settings, const ClipInfo& a)
{
    if (settings.fps) {
        AVRational rate{};
        av_reduce(&rate.num, &rate.den, settings.fps->num, settings.fps->den, INT32_MAX);
        if (rate.num <= 0 || rate.den <= 0) throw MediaError("--fps: not a frame rate");
        return rate;
    }
    if (a.video.frameRate.num <= 0) {
        throw MediaError(a.path + ": the clip tells no frame rate; give the output's with --fps");
    }
    return a.video.frameRate;
}

// The sound's rate and layout: A's, else B's; nullopt when neither has sound or it is off.
const ClipSound* mixedSound(const MixSettings& settings, const ClipInfo& a, const ClipInfo& b)
{
    if (settings.audio == AudioMode::None) return nullptr;
    if (a.sound) return &*a.sound;
    if (b.sound) return &*b.sound;
    return nullptr;
}

// One frame's time of a clip: at its own rate, else on the output's grid.
double frameTime(const ClipInfo& clip, AVRational fps)
{
    const AVRational rate = clip.video.frameRate.num > 0 ? clip.video.frameRate : fps;
    return av_q2d(av_inv_q(rate));
}

std::unique_ptr<AudioSource> soundOf(const ClipInfo& clip, const AudioEncoding& encoding)
{
    if (!clip.sound) return std::make_unique<AudioSource>(encoding.layout.nb_channels);
    return std::make_unique<AudioSource>(openClipFile(clip.path), clip.path, clip.startSeconds, encoding.sampleRate,
                                         encoding.layout);
}

}  // namespace

MixSummary mixClips(const MixSettings& settings)
{
    // What goes wrong reaches the user as a MediaError naming the clip; FFmpeg's own lines
    // are for those who ask.
    av_log_set_level(settings.verbose ? AV_LOG_INFO : AV_LOG_QUIET);
    const ClipInfo a = probeClip(settings.clipA);
    const ClipInfo b = probeClip(settings.clipB);
    const AVRational fps = outputRate(settings, a);

    TimingRequest request;
    request.durationA = a.duration;
    request.durationB = b.duration;
    request.fps = Rational{fps.num, fps.den};
    request.duration = settings.duration;
    request.frames = settings.frames;
    request.offset = settings.offset;
    const MixTiming timing = planTiming(request, settings.clipA, settings.clipB);

    const ClipSound* sound = mixedSound(settings, a, b);
    Encoding encoding;
    chooseEncoding(settings, sound ? sound->sampleRate : 0, sound ? &sound->layout : nullptr, encoding);

    VideoShape shape;
    shape.width = a.video.width;
    shape.height = a.video.height;
    shape.aspect = a.video.sampleAspect;
    shape.fps = fps;
    shape.tags = a.video.tags;

    VideoSource videoA(openClipFile(a.path), a.path, a.startSeconds, a.duration, frameTime(a, fps));
    VideoSource videoB(openClipFile(b.path), b.path, b.startSeconds, b.duration, frameTime(b, fps));
    std::unique_ptr<AudioSource> soundA;
    std::unique_ptr<AudioSource> soundB;
    std::unique_ptr<SoundTrack> track;
    std::unique_ptr<SoundFramer> framer;
    Muxer output(settings.output, settings.shownName, encoding, shape);
    if (encoding.audio) {
        const AudioEncoding& audio = *encoding.audio;
        soundA = soundOf(a, audio);
        soundB = soundOf(b, audio);
        const SoundTiming marks = soundTiming(timing.offset, timing.transition, timing.total, fps, audio.sampleRate);
        track = std::make_unique<SoundTrack>(*soundA, *soundB, settings.audio, audio.layout.nb_channels, marks);
        framer = std::make_unique<SoundFramer>(*track, output.audioFrameSamples(), audio.sampleFormat,
                                               audio.sampleRate, audio.layout);
    }

    ConversionSetup setup;
    setup.width = shape.width;
    setup.height = shape.height;
    setup.aspect = shape.aspect;
    setup.fit = settings.fit;
    setup.outputFormat = encoding.video.pixelFormat;
    setup.tags = shape.tags;
    setup.renderer = settings.renderer;
    const std::int32_t threads = settings.jobs > 0 ? settings.jobs : 1;
    FramePipeline pipeline(setup, threads);
    const std::size_t window = static_cast<std::size_t>(threads * kFramesAheadPerThread);

    std::int64_t written = 0;
    const auto writeNext = [&] {
        FramePtr frame = pipeline.takeNext();
        output.writeVideo(*frame, written);
        ++written;
        if (framer) {
            const std::int64_t until =
                av_rescale_rnd(written, static_cast<std::int64_t>(encoding.audio->sampleRate) * fps.den, fps.num,
                               AV_ROUND_NEAR_INF);
            for (FramePtr chunk = framer->next(until); chunk; chunk = framer->next(until)) output.writeAudio(*chunk);
        }
        if (settings.progress) settings.progress(written, timing.total);
    };

    const std::int64_t transitionEnd = timing.offset + timing.transition;
    for (std::int64_t i = 0; i < timing.total; ++i) {
        if (settings.checkpoint) settings.checkpoint();
        FrameJob job;
        job.index = i;
        if (i < transitionEnd) job.a = referTo(&videoA.frameAt(i, fps));
        if (i >= timing.offset) job.b = referTo(&videoB.frameAt(i - timing.offset, fps));
        if (job.a && job.b) job.progress = transitionProgress(i - timing.offset, timing.transition);
        pipeline.submit(std::move(job));
        while (pipeline.inFlight() >= window) writeNext();
    }
    while (pipeline.inFlight() > 0) {
        if (settings.checkpoint) settings.checkpoint();
        writeNext();
    }
    if (framer) {
        for (FramePtr chunk = framer->next(track->total()); chunk; chunk = framer->next(track->total())) {
            output.writeAudio(*chunk);
        }
    }
    output.finish();

    MixSummary summary;
    summary.frames = timing.total;
    summary.fps = Rational{fps.num, fps.den};
    summary.duration = gridSeconds(timing.total, summary.fps);
    summary.width = shape.width;
    summary.height = shape.height;
    summary.videoCodec = output.videoCodecName();
    summary.audioCodec = output.audioCodecName();
    summary.transitionStart = gridSeconds(timing.offset, summary.fps);
    summary.transitionEnd = gridSeconds(transitionEnd, summary.fps);
    summary.transitionFrames = timing.transition;
    return summary;
}

}  // namespace tubeoff::media
