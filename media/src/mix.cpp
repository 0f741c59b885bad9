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

// --fps, else the rate of the first clip that is not a still picture, else kStillsFps.
AVRational outputRate(const MixSettings& settings, const std::vector<ClipInfo>& clips)
{
    if (settings.fps) {
        AVRational rate{};
        av_reduce(&rate.num, &rate.den, settings.fps->num, settings.fps->den, INT32_MAX);
        if (rate.num <= 0 || rate.den <= 0) throw MediaError("--fps: not a frame rate");
        return rate;
    }
    for (const ClipInfo& clip : clips) {
        if (clip.still) continue;
        if (clip.video.frameRate.num <= 0) {
            throw MediaError(clip.path + ": the clip tells no frame rate; give the output's with --fps");
        }
        return clip.video.frameRate;
    }
    return AVRational{kStillsFps, 1};
}

// The sound's rate and layout: the first clip's that has sound; nullptr when none has or
// the sound is off.
const ClipSound* mixedSound(const MixSettings& settings, const std::vector<ClipInfo>& clips)
{
    if (settings.audio == AudioMode::None) return nullptr;
    for (const ClipInfo& clip : clips) {
        if (clip.sound) return &*clip.sound;
    }
    return nullptr;
}

// One frame's time of a clip: at its own rate, else on the output's grid.
double frameTime(const ClipInfo& clip, AVRational fps)
{
    const AVRational rate = clip.video.frameRate.num > 0 ? clip.video.frameRate : fps;
    return av_q2d(av_inv_q(rate));
}

// A clip's part as it is read: its time 0 (the in point) and length (0 for a still).
struct ClipPart {
    double origin = 0.0;
    double length = 0.0;
};

std::string pointName(const char* option, std::size_t index)
{
    return std::string(option) + " " + std::to_string(index + 1);
}

// The part of clip number index (from 0) that request asks for; throws MediaError naming
// the option and the clip when a point lies outside it.
ClipPart partOf(const ClipInfo& clip, const ClipRequest& request, std::size_t index)
{
    if (clip.still) {
        if (request.in || request.out) {
            throw MediaError(pointName(request.in ? "--in" : "--out", index) + ": " + clip.path +
                             " is a still picture; it lasts --still-duration");
        }
        return ClipPart{clip.startSeconds, 0.0};
    }
    const double in = request.in.value_or(0.0);
    const double out = request.out.value_or(clip.duration);
    if (!(in >= 0.0) || !(in < clip.duration)) {
        throw MediaError(pointName("--in", index) + " " + clockText(in) + ": outside " + clip.path +
                         ", which lasts " + clockText(clip.duration));
    }
    if (!(out <= clip.duration)) {
        throw MediaError(pointName("--out", index) + " " + clockText(out) + ": past the end of " + clip.path +
                         ", which lasts " + clockText(clip.duration));
    }
    if (!(out > in)) {
        throw MediaError(pointName("--out", index) + " " + clockText(out) + ": not after its --in " +
                         clockText(in) + " in " + clip.path);
    }
    return ClipPart{clip.startSeconds + in, out - in};
}

std::unique_ptr<AudioSource> soundOf(const ClipInfo& clip, const ClipPart& part, const AudioEncoding& encoding)
{
    if (!clip.sound) return std::make_unique<AudioSource>(encoding.layout.nb_channels);
    return std::make_unique<AudioSource>(openClipFile(clip.path), clip.path, part.origin, encoding.sampleRate,
                                         encoding.layout);
}

}  // namespace

MixSummary mixClips(const MixSettings& settings)
{
    // What goes wrong reaches the user as a MediaError naming the clip; FFmpeg's own lines
    // are for those who ask.
    av_log_set_level(settings.verbose ? AV_LOG_INFO : AV_LOG_QUIET);
    if (settings.clips.size() < 2) throw MediaError("a mix needs at least two clips");
    std::vector<ClipInfo> clips;
    for (const ClipRequest& request : settings.clips) clips.push_back(probeClip(request.path));
    const AVRational fps = outputRate(settings, clips);

    const std::size_t count = clips.size();
    std::vector<ClipPart> parts;
    SequenceRequest request;
    for (std::size_t i = 0; i < count; ++i) {
        parts.push_back(partOf(clips[i], settings.clips[i], i));
        request.lengths.push_back(clips[i].still ? std::nullopt : std::optional<double>(parts[i].length));
        request.names.push_back(clips[i].path);
    }
    request.fps = Rational{fps.num, fps.den};
    request.duration = settings.duration;
    request.frames = settings.frames;
    request.offset = settings.offset;
    request.stillDuration = settings.stillDuration;
    const SequenceTiming timing = planSequence(request);

    const ClipSound* sound = mixedSound(settings, clips);
    Encoding encoding;
    const ClipInfo& first = clips.front();
    chooseEncoding(settings, first.video.pixelFormat, sound ? sound->sampleRate : 0,
                   sound ? &sound->layout : nullptr, encoding);

    // Each clip's frames are turned upright; the output is the first clip upright, in its colours.
    std::vector<Orientation> turns;
    for (const ClipInfo& clip : clips) turns.push_back(settings.autorotate ? clip.video.turn : Orientation{});
    VideoShape shape;
    uprightSize(turns.front(), first.video.width, first.video.height, shape.width, shape.height);
    shape.aspect = turns.front().transpose ? AVRational{first.video.sampleAspect.den, first.video.sampleAspect.num}
                                           : first.video.sampleAspect;
    shape.fps = fps;
    shape.tags = outputTags(readingTags(first.video.tags, first.video.pixelFormat), encoding.video.pixelFormat);

    // Each clip's video and sound are opened when its part begins and closed when it ends.
    std::vector<std::unique_ptr<VideoSource>> videos(count);
    const auto frameOf = [&](std::size_t i, std::int64_t index) {
        if (!videos[i]) {
            videos[i] = std::make_unique<VideoSource>(openClipFile(clips[i].path), clips[i].path, parts[i].origin,
                                                      parts[i].length, frameTime(clips[i], fps));
        }
        return referTo(&videos[i]->frameAt(index, fps));
    };
    std::unique_ptr<SoundTrack> track;
    std::unique_ptr<SoundFramer> framer;
    Muxer output(settings.output, settings.shownName, encoding, shape);
    if (encoding.audio) {
        const AudioEncoding& audio = *encoding.audio;
        const auto open = [&clips, &parts, &audio](std::size_t i) { return soundOf(clips[i], parts[i], audio); };
        track = std::make_unique<SoundTrack>(open, settings.audio, audio.layout.nb_channels,
                                             soundPlan(timing, fps, audio.sampleRate));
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

    std::size_t current = 0;  // the clip whose part the frame is in; the next one joins it in a transition
    for (std::int64_t i = 0; i < timing.total; ++i) {
        if (settings.checkpoint) settings.checkpoint();
        while (current + 1 < count && i >= timing.starts[current] + timing.frames[current]) {
            videos[current].reset();
            ++current;
        }
        FrameJob job;
        job.index = i;
        job.a = frameOf(current, i - timing.starts[current]);
        job.fitA = current > 0;
        job.turnA = turns[current];
        if (current + 1 < count && i >= timing.starts[current + 1]) {
            job.b = frameOf(current + 1, i - timing.starts[current + 1]);
            job.turnB = turns[current + 1];
            job.progress = transitionProgress(i - timing.starts[current + 1], timing.transition);
        }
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
    summary.note = encoding.note;
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t start = timing.starts[i];
        summary.transitions.push_back({gridSeconds(start, summary.fps), gridSeconds(start + timing.transition, summary.fps)});
    }
    summary.transitionFrames = timing.transition;
    return summary;
}

}  // namespace tubeoff::media
