/*
 * Joins two or more clips into one output, each overlapping the next in a transition. mixClips
 * probes the clips, settles timing, encoding, shape and job count, plans which packets can be
 * copied, then walks the output frame by frame. A frame either lies in a copied window, whose
 * packets go to the muxer as they are, or becomes a job for the pipeline, whose results are
 * written in order. The number of video frames written so far sets how far the sound is written.
 * The pipeline must be empty before a window is copied, since both feed the same video stream.
 */
#include "tubeoff/mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "audio_source.h"
#include "clip_input.h"
#include "clip_probe.h"
#include "copy_plan.h"
#include "encoding_choice.h"
#include "frame_pipeline.h"
#include "job_memory.h"
#include "mix_timing.h"
#include "muxer.h"
#include "sound_copy.h"
#include "sound_track.h"
#include "video_source.h"

namespace tubeoff::media {

namespace {


// --fps, else the rate of the first clip that is not a still picture, else kStillsFps.
AVRational outputRate(const MixSettings& settings, const std::vector<ClipInfo>& clips)
{
    if (settings.fps) {
        AVRational rate{};
        av_reduce(&rate.num, &rate.den, settings.fps->num, settings.fps->den, INT32_MAX);
        // Checked after the reduction, because a very small rate can come out of av_reduce with a
        // zero numerator.
        if (rate.num <= 0 || rate.den <= 0) throw MediaError("--fps: not a frame rate");
        return rate;
    }
    for (const ClipInfo& clip : clips) {
        if (clip.still) continue;
        // The first moving clip decides alone: if it has no rate the mix stops here, and later
        // clips are not tried.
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
        // Points into clips, so the vector must stay alive and unchanged while the result is in
        // use.
        if (clip.sound) return &*clip.sound;
    }
    return nullptr;
}

// One frame's time of a clip: at its own rate, else on the output's grid.
double frameTime(const ClipInfo& clip, AVRational fps)
{
    // A rate of 25/1 gives 0.04 seconds; a clip without a rate, such as a still, takes the
    // output's.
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
    // Clips are counted from 1 for the user: index 0 with "--in" reads "--in 1".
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
    // The comparisons here and below are negated so that a NaN, for which each comparison is
    // false, is refused as well.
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
    // The origin is in the file's own time. For a clip whose time starts at 1.5 s, an in point of
    // 2 s and an out point of 5 s give an origin of 3.5 s and a length of 3 s.
    return ClipPart{clip.startSeconds + in, out - in};
}

std::unique_ptr<AudioSource> soundOf(const ClipInfo& clip, const ClipPart& part, const AudioEncoding& encoding)
{
    // A clip without sound still gets a source, made from the channel count alone and with no file
    // opened, so the caller needs no case for it.
    if (!clip.sound) return std::make_unique<AudioSource>(encoding.layout.nb_channels);
    return std::make_unique<AudioSource>(openClipFile(clip.path), clip.path, part.origin, encoding.sampleRate,
                                         encoding.layout);
}

CopyRequest copyRequest(const MixSettings& settings, const std::vector<ClipInfo>& clips,
                        const std::vector<ClipPart>& parts, const std::vector<Orientation>& turns,
                        const SequenceTiming& timing, const Encoding& encoding, const VideoShape& shape)
{
    CopyRequest request;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        CopyClip clip;
        clip.path = clips[c].path;
        clip.originSeconds = parts[c].origin;
        clip.start = timing.starts[c];
        // passFrom to passTo is the stretch where the clip stands alone, between the transition it
        // comes in by and the one it leaves by. With starts 0 and 80, 100 frames each and a
        // transition of 20, the first clip passes from 0 to 80 and the second from 100 to 180.
        clip.passFrom = timing.starts[c] + (c > 0 ? timing.transition : 0);
        clip.passTo = c + 1 < clips.size() ? timing.starts[c + 1] : timing.starts[c] + timing.frames[c];
        // Without an out point the part runs to the end of the clip itself.
        clip.endsWithClip = !settings.clips[c].out;
        clip.upright = !turns[c].turned();
        clip.still = clips[c].still;
        request.clips.push_back(clip);
    }
    request.fps = shape.fps;
    request.width = shape.width;
    request.height = shape.height;
    request.aspect = shape.aspect;
    request.pixelFormat = encoding.video.pixelFormat;
    request.tags = shape.tags;
    request.codec = encoding.video.codec->id;
    request.encoderName = encoding.video.codec->name;
    request.containerName = encoding.container->name;
    return request;
}

// Call it only when encoding.audio is set. The request keeps a pointer to that audio encoding, so
// encoding must outlive it.
SoundCopyRequest soundCopyRequest(const std::vector<ClipInfo>& clips, const std::vector<ClipPart>& parts,
                                  const SoundPlan& plan, const Encoding& encoding, const std::string& shownName)
{
    SoundCopyRequest request;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        SoundCopyClip clip;
        clip.path = clips[c].path;
        clip.originSeconds = parts[c].origin;
        clip.hasSound = clips[c].sound.has_value();
        clip.still = clips[c].still;
        request.clips.push_back(clip);
    }
    request.plan = plan;
    request.encoding = &*encoding.audio;
    request.container = encoding.container;
    request.shownName = shownName;
    return request;
}

std::string spanText(std::int64_t from, std::int64_t to, AVRational fps)
{
    // The end is exclusive: frames 0 to 50 at 25 fps run from 0 s to 2 s and count as 50 frames.
    const Rational rate{fps.num, fps.den};
    return clockText(gridSeconds(from, rate)) + " to " + clockText(gridSeconds(to, rate)) + " (" +
           std::to_string(to - from) + " frames)";
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// A span of one kind (video, sound) of the output: its times, and the clip it is copied
// from, if any.
struct NotedSpan {
    std::string text;
    std::optional<std::size_t> clip;
};

void noteSpans(const char* kind, const std::vector<NotedSpan>& spans, bool listCopied, std::vector<std::string>& notes)
{
    for (const NotedSpan& span : spans) {
        if (!span.clip) {
            notes.push_back(std::string(kind) + " " + span.text + ": encoded");
        } else if (listCopied) {
            notes.push_back(std::string(kind) + " " + span.text + ": copied from clip " + std::to_string(*span.clip + 1));
        }
    }
}

// Fills the gaps around the copied windows with encoded spans, which have no clip. The windows
// must be in rising order and not overlap. With a total of 100 and one window from 20 to 60, the
// result is 0 to 20 encoded, 20 to 60 copied and 60 to 100 encoded.
std::vector<NotedSpan> videoSpans(const CopyPlan& plan, std::int64_t total, AVRational fps)
{
    std::vector<NotedSpan> spans;
    std::int64_t at = 0;
    for (const CopyWindow& window : plan.windows) {
        if (window.from > at) spans.push_back({spanText(at, window.from, fps), std::nullopt});
        spans.push_back({spanText(window.from, window.to, fps), window.clip});
        at = window.to;
    }
    if (at < total) spans.push_back({spanText(at, total, fps), std::nullopt});
    return spans;
}

// A clip's copied sound moved onto the AAC frames says by how much.
std::vector<NotedSpan> soundSpans(const SoundCopyPlan& plan, std::int64_t total, int sampleRate)
{
    // A position before sample 0 is shown as time 0, since the output has no earlier time.
    const auto seconds = [sampleRate](std::int64_t sample) {
        return clockText(static_cast<double>(std::max<std::int64_t>(sample, 0)) / sampleRate);
    };
    std::vector<NotedSpan> spans;
    std::int64_t at = 0;
    for (const SoundRun& run : plan.runs) {
        // Runs count whole coded frames: 10 frames of 1024 samples end 10240 samples after the
        // run's position.
        const std::int64_t end = run.position + run.count * plan.frameSamples;
        if (run.position > at) spans.push_back({seconds(at) + " to " + seconds(run.position), std::nullopt});
        std::string text = seconds(run.position) + " to " + seconds(end);
        const std::int64_t shift = plan.shifts[run.clip];
        if (shift != 0) {
            constexpr std::int64_t kTenthsOfMsPerSecond = 10000;
            // Whole tenths of a millisecond, rounded: 500 samples at 48000 Hz give 500 * 10000 /
            // 48000 = 104, shown as "10.4 ms". The sign is taken off first and told in words, so
            // that the division and the remainder below both work on a positive number.
            const std::int64_t tenths =
                av_rescale_rnd(shift < 0 ? -shift : shift, kTenthsOfMsPerSecond, sampleRate, AV_ROUND_NEAR_INF);
            text += " (" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms " +
                    (shift < 0 ? "earlier" : "later") + " than its picture, on the AAC frames)";
        }
        spans.push_back({text, run.clip});
        at = end;
    }
    if (at < total) spans.push_back({seconds(at) + " to " + seconds(total), std::nullopt});
    return spans;
}

// What the copy plans say on stderr. Where nothing of a kind is copied, one line with
// the reasons (one for both kinds); else a line for each clip not copied and why and
// for each span encoded, and with listCopied for each span copied.
std::vector<std::string> copyNotes(const CopyPlan& video, const SoundCopyPlan* sound, std::int64_t frames,
                                   AVRational fps, std::int64_t samples, int sampleRate, bool listCopied)
{
    std::vector<std::string> notes;
    std::vector<std::string> throughout;
    if (video.windows.empty()) {
        std::vector<std::string> reasons;
        for (const std::string& note : video.notes) {
            // Notes with kNotAsTheFirst are dropped only here; when something is copied, the other
            // branch takes the notes whole.
            if (note.find(kNotAsTheFirst) == std::string::npos) reasons.push_back(note);
        }
        throughout.push_back("video encoded throughout: " + joined(reasons));
    } else {
        notes = video.notes;
        noteSpans("video", videoSpans(video, frames, fps), listCopied, notes);
    }
    if (sound && sound->runs.empty()) {
        // One reason for every clip is said once.
        const bool same = std::all_of(sound->reasons.begin(), sound->reasons.end(),
                                      [&](const std::string& why) { return why == sound->reasons.front(); });
        std::string why = sound->outputWhy;
        // A reason that concerns the output as a whole goes before those of the clips.
        if (why.empty()) why = same && sound->reasons.size() > 1 ? sound->reasons.front() + " (every clip)" : joined(sound->notes);
        throughout.push_back("sound encoded throughout: " + why);
    } else if (sound) {
        notes.insert(notes.end(), sound->notes.begin(), sound->notes.end());
        noteSpans("sound", soundSpans(*sound, samples, sampleRate), listCopied, notes);
    }
    // Both kinds encoded throughout become one line, built from the two before it replaces them.
    if (throughout.size() == 2) throughout = {"nothing copied: " + joined(throughout)};
    // Put in front, so that what holds for the whole output is read before the single spans.
    notes.insert(notes.begin(), throughout.begin(), throughout.end());
    return notes;
}

}  // namespace

// The steps build on each other: the timing needs the frame rate, the encoding the first clip's
// pixel format and the sound, the shape the encoding's pixel format, and the job count the shape.
// The progress, checkpoint and fitJobs callbacks may be empty and are tested before each call.
// Progress and checkpoint are called on this thread, between frames or copied packets.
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
        // A still has no length of its own; planSequence puts the still duration in the empty
        // place.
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
    // A rate of 0 and a null layout stand for a mix without sound.
    chooseEncoding(settings, first.video.pixelFormat, sound ? sound->sampleRate : 0,
                   sound ? &sound->layout : nullptr, encoding);

    // Each clip's frames are turned upright; the output is the first clip upright, in its colours.
    std::vector<Orientation> turns;
    for (const ClipInfo& clip : clips) turns.push_back(settings.autorotate ? clip.video.turn : Orientation{});
    VideoShape shape;
    uprightSize(turns.front(), first.video.width, first.video.height, shape.width, shape.height);
    // A transposed picture swaps its axes, so its pixel aspect is inverted: 4:3 becomes 3:4.
    shape.aspect = turns.front().transpose ? AVRational{first.video.sampleAspect.den, first.video.sampleAspect.num}
                                           : first.video.sampleAspect;
    shape.fps = fps;
    shape.tags = outputTags(readingTags(first.video.tags, first.video.pixelFormat), encoding.video.pixelFormat);

    // As many jobs as asked for while their frames fit the caller's memory budget.
    const std::int32_t decoderThreads = videoDecoderThreads(settings.processors);
    std::int32_t threads = settings.jobs > 0 ? settings.jobs : 1;
    if (settings.fitJobs) {
        const MixMemory memory = mixMemory(shape.width, shape.height, encoding.video.pixelFormat, clips, decoderThreads);
        threads = settings.fitJobs(threads, memory, shape.width, shape.height);
        // One worker is kept even when the budget has room for none, as the pipeline needs a
        // thread to make progress.
        if (threads < 1) threads = 1;
    }

    // The clips' packets copied where their streams allow; Always refuses what does not.
    CopyPlan plan;
    SoundPlan sounds;
    SoundCopyPlan soundCopy;
    if (encoding.audio) sounds = soundPlan(timing, fps, encoding.audio->sampleRate);
    if (settings.copy != CopyMode::Never) {
        plan = planCopy(copyRequest(settings, clips, parts, turns, timing, encoding, shape));
        if (encoding.audio) {
            soundCopy = planSoundCopy(soundCopyRequest(clips, parts, sounds, encoding, settings.shownName));
            // The sound track is built from this plan further down, so it must learn here how far
            // each clip's sound moves to meet the copied frames.
            sounds.shifts = soundCopy.shifts;
        }
        // Gathered in both remaining modes but fatal only under Always, and then before the muxer
        // is made. Otherwise the same reasons come back in the summary's notes.
        std::vector<std::string> refused = plan.notes;
        refused.insert(refused.end(), soundCopy.notes.begin(), soundCopy.notes.end());
        if (!soundCopy.outputWhy.empty()) refused.push_back("sound not copied: " + soundCopy.outputWhy);
        if (settings.copy == CopyMode::Always && !refused.empty()) throw MediaError("--copy always: " + joined(refused));
    }
    std::unique_ptr<Muxer> muxer;
    if (!plan.windows.empty()) {
        try {
            muxer = std::make_unique<Muxer>(settings.output, settings.shownName, encoding, shape, &plan.stream);
        } catch (const MediaError& error) {
            // The muxer can refuse the copied stream. Unless copying was demanded, the reason is
            // noted and the windows are cleared, so that a muxer for encoded video alone is made
            // below and the frame loop finds nothing to copy. The sound's copy plan stays as it
            // is.
            if (settings.copy == CopyMode::Always) throw MediaError(std::string("--copy always: ") + error.what());
            plan.notes.push_back(std::string("nothing copied: ") + error.what());
            plan.windows.clear();
        }
    }
    if (!muxer) muxer = std::make_unique<Muxer>(settings.output, settings.shownName, encoding, shape);
    Muxer& output = *muxer;

    // Each clip's video and sound are opened when its part begins and closed when it ends;
    // a part entered after a copied span is read from the key frame the span ends at.
    std::vector<std::unique_ptr<VideoSource>> videos(count);
    // The index counts output frames from the start of the clip's part, not from the start of the
    // mix.
    const auto frameOf = [&](std::size_t i, std::int64_t index) {
        if (!videos[i]) {
            videos[i] = std::make_unique<VideoSource>(openClipFile(clips[i].path), clips[i].path, parts[i].origin,
                                                      parts[i].length, frameTime(clips[i], fps), decoderThreads);
            constexpr double kInsideTheFrame = 0.25;  // of a frame: past rounding, before the next frame
            // A quarter of a frame is added so that rounding cannot land on the frame before:
            // index 50 at 25 fps asks for 50.25 / 25 = 2.01 s, inside the frame that begins at 2
            // s.
            if (index > 0) videos[i]->readFrom((static_cast<double>(index) + kInsideTheFrame) / av_q2d(fps));
        }
        // The job takes a reference of its own, since the source may move on or be closed while
        // the job still waits.
        return referTo(&videos[i]->frameAt(index, fps));
    };
    // Declared in this order so that they are destroyed in the opposite one: the writer before the
    // framer and the track it uses, and the framer before its track.
    std::unique_ptr<SoundTrack> track;
    std::unique_ptr<SoundFramer> framer;
    std::unique_ptr<SoundWriter> soundWriter;  // when some of the sound is copied
    if (encoding.audio) {
        const AudioEncoding& audio = *encoding.audio;
        // Captures by reference, so clips, parts and encoding have to outlive the track; they are
        // declared before it and so are destroyed after it.
        const auto open = [&clips, &parts, &audio](std::size_t i) { return soundOf(clips[i], parts[i], audio); };
        track = std::make_unique<SoundTrack>(open, settings.audio, audio.layout.nb_channels, sounds);
        framer = std::make_unique<SoundFramer>(*track, output.audioFrameSamples(), audio.sampleFormat,
                                               audio.sampleRate, audio.layout);
        if (!soundCopy.runs.empty()) {
            std::vector<std::string> paths;
            for (const ClipInfo& clip : clips) paths.push_back(clip.path);
            soundWriter = std::make_unique<SoundWriter>(soundCopy, paths, *track, *framer, audio, *encoding.container,
                                                        output);
        }
    }

    ConversionSetup setup;
    setup.width = shape.width;
    setup.height = shape.height;
    setup.aspect = shape.aspect;
    setup.fit = settings.fit;
    setup.outputFormat = encoding.video.pixelFormat;
    setup.tags = shape.tags;
    setup.renderer = settings.renderer;
    FramePipeline pipeline(setup, threads);
    // The same count that mixMemory reckons with, so a change to one has to be made in the other.
    const std::size_t window = framesInFlight(threads);

    std::int64_t written = 0;
    // Brings the sound up to the end of the last video frame written, so that the two streams
    // reach the muxer side by side.
    const auto soundUntilWritten = [&] {
        if (!framer) return;
        // 50 frames at 25 fps and 48000 Hz give 50 * 48000 / 25 = 96000 samples. The rate is
        // widened before it is multiplied by the denominator, which could overflow 32 bits.
        const std::int64_t until = av_rescale_rnd(written, static_cast<std::int64_t>(encoding.audio->sampleRate) * fps.den,
                                                  fps.num, AV_ROUND_NEAR_INF);
        // Where some sound is copied, the writer holds both track and framer and decides what to
        // copy and what to encode; pulling from the framer here as well would take chunks away
        // from it.
        if (soundWriter) {
            soundWriter->writeUntil(until);
            return;
        }
        for (FramePtr chunk = framer->next(until); chunk; chunk = framer->next(until)) output.writeAudio(*chunk);
    };
    const auto writeNext = [&] {
        FramePtr frame = pipeline.takeNext();
        // The position is the count of frames written, copied ones included. A job's own index
        // leaves those out and would put the frame too early after a copied window.
        output.writeVideo(*frame, written);
        ++written;
        soundUntilWritten();
        if (settings.progress) settings.progress(written, timing.total);
    };
    // Copies one window's packets into the output. The frames still in the pipeline come before
    // the window, so they are written first and the encoded span is closed before the first copied
    // packet.
    const auto copyWindow = [&](const CopyWindow& copied) {
        while (pipeline.inFlight() > 0) writeNext();
        output.endEncodedSpan();
        // After an encoded span an HEVC stream's own parameter sets come again in band:
        // the encoder's, in band, took their ids.
        bool resend = plan.stream.codec == AV_CODEC_ID_HEVC && copied.from > 0;
        copyPackets(copied, clips[copied.clip].path, fps, [&](AVPacket& packet) {
            if (settings.checkpoint) settings.checkpoint();
            // The packet's time is a frame number of the output. Packets come in decoding order,
            // so it can step back, while the written count must only rise: times 0, 4, 2 from the
            // start bring the count to 1, 5 and 5.
            const std::int64_t shown = packet.pts + 1;
            if (resend) {
                PacketPtr joined = newPacket();
                const Bytes& sets = plan.stream.inBandSets;
                // Room for the parameter sets followed by the packet's own data. The new packet
                // has no timestamps or flags, so the properties are copied over once it is
                // allocated.
                check(av_new_packet(joined.get(), static_cast<int>(sets.size()) + packet.size), settings.shownName);
                std::memcpy(joined->data, sets.data(), sets.size());
                std::memcpy(joined->data + sets.size(), packet.data, static_cast<std::size_t>(packet.size));
                check(av_packet_copy_props(joined.get(), &packet), settings.shownName);
                output.writeCopiedVideo(*joined);
                // Just the first packet of the window carries the sets.
                resend = false;
            } else {
                output.writeCopiedVideo(packet);
            }
            if (shown > written) {
                written = shown;
                soundUntilWritten();
                if (settings.progress) settings.progress(written, timing.total);
            }
        });
        // Set to the window's end whatever the last packet's time was, so that the next encoded
        // frame gets the right position.
        written = copied.to;
    };

    std::size_t current = 0;  // the clip whose part the frame is in; the next one joins it in a transition
    std::size_t nextWindow = 0;
    std::int64_t jobs = 0;  // the pipeline numbers its frames from 0, copied ones not counted
    for (std::int64_t i = 0; i < timing.total; ++i) {
        if (settings.checkpoint) settings.checkpoint();
        // A window is matched only at its exact first frame, so the windows must be in rising
        // order and not overlap. One that began before i would never match and would hold back
        // those after it.
        if (nextWindow < plan.windows.size() && i == plan.windows[nextWindow].from) {
            copyWindow(plan.windows[nextWindow]);
            // The loop's own increment leads to the window's end: after a window from 20 to 60, i
            // is 59 here and the next round handles frame 60.
            i = plan.windows[nextWindow].to - 1;
            ++nextWindow;
            continue;
        }
        // The window check comes first, so after a copied span current can still name the clip
        // before it; this catches up. Closing the finished clip's source does not touch the frames
        // already handed to jobs.
        while (current + 1 < count && i >= timing.starts[current] + timing.frames[current]) {
            videos[current].reset();
            ++current;
        }
        FrameJob job;
        job.index = jobs++;
        job.a = frameOf(current, i - timing.starts[current]);
        job.fitA = current > 0;
        job.turnA = turns[current];
        // Inside the overlap the job gets both clips. With starts 0 and 80, 100 frames in the
        // first clip and a transition of 20, output frame 85 is made of the first clip's frame 85
        // and the second's frame 5, with the progress of step 5 of 20.
        if (current + 1 < count && i >= timing.starts[current + 1]) {
            job.b = frameOf(current + 1, i - timing.starts[current + 1]);
            job.turnB = turns[current + 1];
            job.progress = transitionProgress(i - timing.starts[current + 1], timing.transition);
        }
        // After each submit the oldest frames are written until fewer than window are left, which
        // bounds the decoded frames held: with 4 jobs the window is 6, so at most 5 stay in
        // flight.
        pipeline.submit(std::move(job));
        while (pipeline.inFlight() >= window) writeNext();
    }
    while (pipeline.inFlight() > 0) {
        if (settings.checkpoint) settings.checkpoint();
        writeNext();
    }
    if (soundWriter) {
        // No sample lies past this limit, so the writer puts out all that is left. Without a
        // writer the framer is drained to the track's own total instead.
        soundWriter->writeUntil(std::numeric_limits<std::int64_t>::max());
    } else if (framer) {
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
        // A clip after the first begins together with its transition: start 80 and 20 frames at 25
        // fps give 3.2 s to 4 s.
        summary.transitions.push_back({gridSeconds(start, summary.fps), gridSeconds(start + timing.transition, summary.fps)});
    }
    summary.transitionFrames = timing.transition;
    if (settings.copy != CopyMode::Never) {
        // Without sound the plan is null and the rate of 1 goes unused.
        summary.copyNotes = copyNotes(plan, encoding.audio ? &soundCopy : nullptr, timing.total, fps, sounds.total,
                                      encoding.audio ? encoding.audio->sampleRate : 1,
                                      settings.copy == CopyMode::Always);
    }
    return summary;
}

}  // namespace tubeoff::media
