#include "sound_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "audio_source.h"
#include "clip_input.h"
#include "clip_probe.h"
#include "copy_plan.h"
#include "muxer.h"

namespace tubeoff::media {

namespace {

constexpr int kPreRollFrames = 2;   // frames an encoder is given before its first kept packet
constexpr int kShortestRun = 8;     // frames: fewer are encoded with their neighbours
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

struct ClipSoundPackets {
    ParametersPtr parameters;
    std::vector<std::int64_t> positions;  // per packet: its first sample from the clip's time 0
    bool onGrid = true;
};

InputPtr openSoundOnly(const std::string& path, int& index)
{
    InputPtr input = openClipFile(path);
    index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) throw MediaError(path + ": no audio stream");
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    }
    return input;
}

// The packets' positions, each the frame size after the one before it; a timestamp more
// than one tick of the stream's time base off that puts the stream off the grid.
ClipSoundPackets readSoundPackets(const SoundCopyClip& clip, int sampleRate, int frameSamples)
{
    int index = -1;
    InputPtr input = openSoundOnly(clip.path, index);
    const AVStream* stream = input->streams[index];
    ClipSoundPackets read;
    read.parameters.reset(avcodec_parameters_alloc());
    if (!read.parameters) throw std::bad_alloc();
    check(avcodec_parameters_copy(read.parameters.get(), stream->codecpar), clip.path);
    const double tick = static_cast<double>(sampleRate) * av_q2d(stream->time_base);
    PacketPtr packet = newPacket();
    for (;;) {
        const int status = readStreamPacket(*input, index, *packet);
        if (status == AVERROR_EOF) break;
        if (status < 0) throw MediaError(clip.path + ": cannot read its sound packets: " + errorText(status));
        const std::int64_t stamp = packet->pts;
        av_packet_unref(packet.get());
        const double at = stamp == AV_NOPTS_VALUE ? 0.0
                                                  : soundSampleAt(stamp, stream->time_base, clip.originSeconds, sampleRate);
        if (stamp == AV_NOPTS_VALUE || !(std::abs(at) < kMostSoundSamples)) {
            read.onGrid = false;
            break;
        }
        const auto position = static_cast<std::int64_t>(at);
        if (read.positions.empty()) {
            read.positions.push_back(position);
            continue;
        }
        const std::int64_t expected = read.positions.front() + static_cast<std::int64_t>(read.positions.size()) * frameSamples;
        if (std::abs(static_cast<double>(position - expected)) > tick + 1.0) {
            read.onGrid = false;
            break;
        }
        read.positions.push_back(expected);
    }
    return read;
}

bool sameExtradata(const AVCodecParameters& clip, const AVCodecContext& encoder)
{
    return clip.extradata_size == encoder.extradata_size &&
           (clip.extradata_size == 0 ||
            std::memcmp(clip.extradata, encoder.extradata, static_cast<std::size_t>(clip.extradata_size)) == 0);
}

// Why no clip's sound can be copied into the output, or "" when a clip's may.
std::string outputMismatch(const AVOutputFormat& container, const AVCodecContext& encoder)
{
    if (encoder.codec_id != AV_CODEC_ID_AAC || std::string(encoder.codec->name) != "aac") {
        return std::string("the output's sound is by ") + encoder.codec->name + ", and only AAC by aac is copied";
    }
    const std::string name = container.name;
    if (containerTakes(name, AV_CODEC_ID_AAC)) return "";
    return "AAC sound is not copied into the " + name + " container";
}

// Why the clip's sound cannot stand in the output's sound stream, or "" when it can.
std::string soundMismatch(const AVCodecParameters& p, const AVCodecContext& encoder)
{
    if (p.codec_id != encoder.codec_id) {
        return std::string("its sound is ") + avcodec_get_name(p.codec_id) + ", the output's " +
               avcodec_get_name(encoder.codec_id);
    }
    if (p.profile != FF_PROFILE_AAC_LOW) return "its AAC is not AAC-LC";
    if (p.sample_rate != encoder.sample_rate) {
        return "its sound's rate " + std::to_string(p.sample_rate) + " Hz is not the output's " +
               std::to_string(encoder.sample_rate) + " Hz";
    }
    if (av_channel_layout_compare(&p.ch_layout, &encoder.ch_layout) != 0) {
        return "its sound's channels are not the output's";
    }
    if (!sameExtradata(p, encoder)) return "its AAC configuration is not the encoder's";
    if (p.frame_size != 0 && p.frame_size != encoder.frame_size) return "its AAC frames are not the encoder's size";
    return "";
}

std::int64_t positiveRemainder(std::int64_t value, std::int64_t by)
{
    const std::int64_t r = value % by;
    return r < 0 ? r + by : r;
}

// The samples that move position onto the grid: the nearest multiple of frame.
std::int64_t shiftOntoGrid(std::int64_t position, std::int64_t frame)
{
    const std::int64_t r = positiveRemainder(position, frame);
    return r <= frame / 2 ? -r : frame - r;
}

}  // namespace

SoundCopyPlan planSoundCopy(const SoundCopyRequest& request)
{
    SoundCopyPlan result;
    const std::size_t count = request.clips.size();
    result.shifts.assign(count, 0);
    const AudioEncoding& encoding = *request.encoding;
    CodecPtr encoder = openAudioEncoder(encoding, *request.container, request.shownName);
    result.frameSamples = encoder->frame_size;
    const std::int64_t frame = result.frameSamples;
    const SoundPlan& plan = request.plan;
    const std::string output = outputMismatch(*request.container, *encoder);
    if (!output.empty()) {
        result.outputWhy = output;
        return result;
    }

    for (std::size_t c = 0; c < count; ++c) {
        const SoundCopyClip& clip = request.clips[c];
        const std::string name = "clip " + std::to_string(c + 1) + " (" + clip.path + ")";
        std::string why;
        ClipSoundPackets read;
        if (clip.still) why = "it is a still picture";
        if (why.empty() && !clip.hasSound) why = "it has no sound";
        if (why.empty()) {
            read = readSoundPackets(clip, encoding.sampleRate, result.frameSamples);
            why = soundMismatch(*read.parameters, *encoder);
        }
        if (why.empty() && !read.onGrid) why = "its sound's timestamps do not step by its frames";
        // The run: packets heard from this clip alone, the overlap of the last one's
        // frame included; the first clip's may start with its stream.
        SoundRun run;
        if (why.empty()) {
            const std::int64_t shift = shiftOntoGrid(plan.starts[c] + read.positions.front(), frame);
            const std::int64_t alone = c > 0 ? std::max(plan.ends[c - 1], plan.starts[c] + std::max<std::int64_t>(shift, 0))
                                             : plan.starts[c];
            const std::int64_t aloneTo = c + 1 < count ? plan.starts[c + 1] : plan.total;
            const auto packets = static_cast<std::int64_t>(read.positions.size());
            const auto at = [&](std::int64_t k) { return plan.starts[c] + read.positions[static_cast<std::size_t>(k)] + shift; };
            std::int64_t first = 0;
            const bool streamStart = c == 0 && packets > 0 && at(0) == -frame;
            if (!streamStart) {
                while (first < packets && at(first) < alone) ++first;
            }
            std::int64_t end = first;
            // A packet's frame overlaps the next one's: that one's must be this clip's too,
            // and the clip must have it. The last clip's run goes on to the packet the
            // output ends in, whose overlap lies past the end (or to the clip's last).
            const bool last = c + 1 == count;
            while (last ? end < packets && at(end) < aloneTo : end + 1 < packets && at(end) + 2 * frame <= aloneTo) {
                ++end;
            }
            if (end - first < kShortestRun) {
                why = "too little of its sound is heard alone";
            } else {
                result.shifts[c] = shift;
                run.clip = c;
                run.first = first;
                run.count = end - first;
                run.position = at(first);
                result.runs.push_back(run);
            }
        }
        if (!why.empty()) {
            result.notes.push_back(name + ": sound not copied: " + why);
            result.reasons.push_back(why);
        }
    }
    return result;
}

// An encoded span keeps its encoder's packets in [from, to); the encoder reads the
// track from start on.
struct SoundWriter::Segment {
    bool copied = false;
    SoundRun run;
    std::int64_t from = 0;
    std::int64_t to = kNoLimit;
    std::int64_t start = 0;
    // While the segment is written:
    InputPtr input;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t read = 0;  // copied: packets of the stream read so far
    CodecPtr encoder;
    bool flushed = false;
    bool done = false;
    std::deque<PacketPtr> kept;
};

SoundWriter::SoundWriter(const SoundCopyPlan& plan, std::vector<std::string> paths, SoundTrack& track,
                         SoundFramer& framer, const AudioEncoding& encoding, const AVOutputFormat& container,
                         Muxer& muxer)
    : paths_(std::move(paths)), frameSamples_(plan.frameSamples), track_(track), framer_(framer),
      encoding_(encoding), container_(container), muxer_(muxer), packet_(newPacket())
{
    const std::int64_t frame = frameSamples_;
    std::int64_t at = std::numeric_limits<std::int64_t>::min();
    const auto encodeUntil = [&](std::int64_t to) {
        Segment span;
        span.from = at;
        span.to = to;
        span.start = std::max<std::int64_t>(0, at == std::numeric_limits<std::int64_t>::min() ? 0 : at - kPreRollFrames * frame);
        // The encoder's first packet stands before its first sample.
        if (to > std::max(span.from, span.start - frame)) segments_.push_back(std::move(span));
    };
    for (const SoundRun& run : plan.runs) {
        encodeUntil(run.position);
        Segment copied;
        copied.copied = true;
        copied.run = run;
        segments_.push_back(std::move(copied));
        at = run.position + run.count * frame;
    }
    if (at < track.total()) encodeUntil(kNoLimit);
}

SoundWriter::~SoundWriter() = default;

void SoundWriter::writeUntil(std::int64_t sample)
{
    while (current_ < segments_.size()) {
        Segment& segment = segments_[current_];
        const bool finished = segment.copied ? writeCopied(segment, sample) : writeEncoded(segment, sample);
        if (!finished) return;
        segment.input.reset();
        segment.encoder.reset();
        ++current_;
    }
}

bool SoundWriter::writeCopied(Segment& segment, std::int64_t until)
{
    const SoundRun& run = segment.run;
    const std::string& path = paths_[run.clip];
    if (!segment.input) {
        segment.input = openSoundOnly(path, segment.stream);
        segment.timeBase = segment.input->streams[segment.stream]->time_base;
    }
    for (;;) {
        const std::int64_t index = segment.read - run.first;
        if (index >= run.count) return true;
        const std::int64_t position = run.position + (index < 0 ? 0 : index) * frameSamples_;
        if (index >= 0 && position >= until) return false;
        const int status = readStreamPacket(*segment.input, segment.stream, *packet_);
        if (status < 0) throw MediaError(path + ": cannot read its sound packets: " + errorText(status));
        ++segment.read;
        if (index >= 0) {
            // As it is, but for its times; what the source's decoder was told to skip or
            // drop is for the output's own start, which the muxer keeps.
            av_packet_free_side_data(packet_.get());
            packet_->flags &= ~AV_PKT_FLAG_DISCARD;
            packet_->pts = position;
            packet_->dts = position;
            // The packet the output ends in lasts to the end, as the encoder's last would.
            packet_->duration = std::min<std::int64_t>(frameSamples_, track_.total() - position);
            packet_->pos = -1;
            muxer_.writeSoundPacket(*packet_);
        }
        av_packet_unref(packet_.get());
    }
}

void SoundWriter::feedEncoder(Segment& segment)
{
    FramePtr chunk = framer_.next(track_.total());
    const int sent = avcodec_send_frame(segment.encoder.get(), chunk.get());
    if (sent < 0) throw MediaError("cannot encode the sound: " + errorText(sent));
    if (!chunk) segment.flushed = true;
    for (;;) {
        PacketPtr packet = newPacket();
        const int received = avcodec_receive_packet(segment.encoder.get(), packet.get());
        if (received == AVERROR_EOF) {
            segment.done = true;
            return;
        }
        if (received == AVERROR(EAGAIN)) return;
        if (received < 0) throw MediaError("cannot encode the sound: " + errorText(received));
        if (packet->pts >= segment.to) {
            segment.done = true;
            return;
        }
        if (packet->pts >= segment.from) segment.kept.push_back(std::move(packet));
    }
}

bool SoundWriter::writeEncoded(Segment& segment, std::int64_t until)
{
    if (!segment.encoder) {
        if (track_.position() > segment.start) throw MediaError("sound: an encoded span starts before the track");
        track_.skip(segment.start - track_.position());
        segment.encoder = openAudioEncoder(encoding_, container_, "sound");
    }
    for (;;) {
        while (!segment.kept.empty()) {
            AVPacket& packet = *segment.kept.front();
            if (packet.pts >= until) return false;
            muxer_.writeSoundPacket(packet);
            segment.kept.pop_front();
        }
        if (segment.done) return true;
        feedEncoder(segment);
    }
}

}  // namespace tubeoff::media
