#include "copy_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "clip_input.h"
#include "clip_probe.h"
#include "vp9_frames.h"

namespace tubeoff::media {

namespace {

constexpr double kOnGrid = 0.05;              // of a frame: how far a timestamp may lie from the grid
constexpr std::uint32_t kMostParameterId = 31;  // x264 numbers its SPS and PPS alike, SPS ids end at 31

InputPtr openVideoOnly(const std::string& path, int& index);

struct IndexedPacket {
    std::int64_t frame = 0;  // on the output's grid, from the part's start
    std::int64_t dtsFrame = 0;
    bool key = false;
};

struct ClipPackets {
    ParametersPtr parameters;
    AVRational timeBase{1, 1};
    std::vector<IndexedPacket> packets;  // in decode order
    bool onGrid = true;
    bool oneFrameEach = true;  // every packet shows one frame (VP9's hidden frames in superframes)
    bool derivedDecodeTimes = false;
};

// How many frames a clip's copied packets are decoded before they are shown: as stored,
// or at least so many where the decode times were derived.
struct WindowDelay {
    std::int64_t frames = 0;
    bool atLeast = false;
};

// A timestamp as an output frame from the part's start; false when it lies off the grid.
bool gridFrame(std::int64_t stamp, AVRational timeBase, double origin, AVRational fps, std::int64_t& frame)
{
    if (stamp == AV_NOPTS_VALUE) return false;
    const double frames = (static_cast<double>(stamp) * av_q2d(timeBase) - origin) * av_q2d(fps);
    constexpr double kMostFrames = 1e12;
    if (!(std::fabs(frames) < kMostFrames)) return false;
    const double nearest = std::floor(frames + 0.5);
    frame = static_cast<std::int64_t>(nearest);
    return std::fabs(frames - nearest) < kOnGrid;
}

// Decode times for packets that have display times alone: the display times in rising
// order, each handed to the packet at that place in decode order, all moved back by the
// least number of frames that shows no packet before it is decoded. Any longer delay
// serves as well (the plan may choose one to match other clips).
void deriveDecodeTimes(std::vector<IndexedPacket>& packets)
{
    std::vector<std::int64_t> shown;
    for (const IndexedPacket& p : packets) shown.push_back(p.frame);
    std::sort(shown.begin(), shown.end());
    std::int64_t delay = 0;
    for (std::size_t j = 0; j < packets.size(); ++j) delay = std::max(delay, shown[j] - packets[j].frame);
    for (std::size_t j = 0; j < packets.size(); ++j) packets[j].dtsFrame = shown[j] - delay;
}

ClipPackets readPackets(const CopyClip& clip, AVRational fps)
{
    int index = -1;
    InputPtr input = openVideoOnly(clip.path, index);
    ClipPackets read;
    const AVStream* stream = input->streams[index];
    read.parameters.reset(avcodec_parameters_alloc());
    if (!read.parameters) throw std::bad_alloc();
    check(avcodec_parameters_copy(read.parameters.get(), stream->codecpar), clip.path);
    read.timeBase = stream->time_base;
    // Matroska keeps display times alone; what its demuxer guesses for the decode times
    // is not on the grid (nothing for the first packets of a reordered stream).
    const bool storesNoDecodeTimes = std::string(input->iformat->name).find("matroska") != std::string::npos;
    PacketPtr packet = newPacket();
    for (;;) {
        const int status = readStreamPacket(*input, index, *packet);
        if (status == AVERROR_EOF) break;
        if (status < 0) throw MediaError(clip.path + ": cannot read its video packets: " + errorText(status));
        IndexedPacket indexed;
        indexed.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (read.parameters->codec_id == AV_CODEC_ID_VP9) {
            const std::optional<Vp9Packet> frames = readVp9Packet(packet->data, static_cast<std::size_t>(packet->size));
            read.oneFrameEach = read.oneFrameEach && frames && frames->shown == 1;
            indexed.key = indexed.key && frames && frames->startsWithKey;
        }
        const bool pts = gridFrame(packet->pts, read.timeBase, clip.originSeconds, fps, indexed.frame);
        const bool dts = storesNoDecodeTimes || gridFrame(packet->dts, read.timeBase, clip.originSeconds, fps,
                                                          indexed.dtsFrame);
        read.onGrid = read.onGrid && pts && dts;
        read.packets.push_back(indexed);
        av_packet_unref(packet.get());
    }
    if (storesNoDecodeTimes) deriveDecodeTimes(read.packets);
    read.derivedDecodeTimes = storesNoDecodeTimes;
    return read;
}

// The encoder set up here to write packets that stand beside a copied stream of codec.
const char* matchingEncoder(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_H264: return "libx264";
    case AV_CODEC_ID_HEVC: return "libx265";
    case AV_CODEC_ID_VP9: return "libvpx-vp9";
    default: return nullptr;
    }
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Why the clip's stream cannot stand as the output's, or "" when it can.
std::string streamMismatch(const CopyRequest& request, const CopyClip& clip, const AVCodecParameters& p)
{
    if (clip.still) return "it is a still picture";
    if (!clip.upright) return "it is turned upright";
    if (p.codec_id != request.codec) {
        return std::string("its video is ") + avcodec_get_name(p.codec_id) + ", the output's " +
               avcodec_get_name(request.codec);
    }
    const char* matched = matchingEncoder(p.codec_id);
    if (!matched) {
        return std::string("only H.264, HEVC and VP9 video is copied, not ") + avcodec_get_name(p.codec_id);
    }
    if (request.encoderName != matched) return std::string("only ") + matched + " is set up to match this stream";
    if (!containerTakes(request.containerName, p.codec_id)) {
        return "the " + request.containerName + " container is not one set up here to take copied " +
               avcodec_get_name(p.codec_id);
    }
    const auto size = static_cast<std::size_t>(p.extradata_size);
    if (p.codec_id == AV_CODEC_ID_H264 && !parseAvcConfig(p.extradata, size)) {
        return "its parameter sets are not in an avcC record";
    }
    if (p.codec_id == AV_CODEC_ID_HEVC && !parseHevcConfig(p.extradata, size)) {
        return "its parameter sets are not in an hvcC record";
    }
    if (p.width != request.width || p.height != request.height) {
        return "its size " + sizeText(p.width, p.height) + " is not the output's " + sizeText(request.width, request.height);
    }
    if (p.format != request.pixelFormat) return "its pixel format is not the output's";
    const AVRational aspect = p.sample_aspect_ratio.num > 0 ? p.sample_aspect_ratio : AVRational{1, 1};
    if (av_cmp_q(aspect, request.aspect) != 0) return "its pixel aspect is not the output's";
    const ColourTags read = readingTags(tagsOf(p), pixelFormatOf(p));
    if (!sameColours(read, request.tags) || read.primaries != request.tags.primaries ||
        read.transfer != request.tags.transfer) {
        return "its colour tags are not the output's";
    }
    return "";
}

// The clip's window, or why it has none.
std::string findWindow(const CopyClip& clip, const ClipPackets& read, CopyWindow& window, WindowDelay& delay)
{
    if (!read.onGrid) return "its timestamps are not on the output's frame grid";
    if (!read.oneFrameEach) return "its packets do not each show one frame";
    const std::vector<IndexedPacket>& packets = read.packets;
    std::int64_t last = -1;
    std::set<std::int64_t> keys;
    for (const IndexedPacket& p : packets) {
        last = std::max(last, p.frame);
        if (p.key) keys.insert(p.frame + clip.start);
    }
    const auto from = keys.lower_bound(clip.passFrom);
    if (from == keys.end() || *from >= clip.passTo) return "it has no key frame between its transitions";
    std::int64_t to = -1;
    for (const std::int64_t key : keys) {
        if (key > *from && key <= clip.passTo) to = key;
    }
    if (clip.endsWithClip && last + 1 + clip.start == clip.passTo) to = clip.passTo;
    if (to <= *from) return "it has no second key frame between its transitions";

    // Decode order: the window's packets follow each other and show exactly its frames.
    std::size_t first = 0;
    while (first < packets.size() && !(packets[first].key && packets[first].frame + clip.start == *from)) ++first;
    std::set<std::int64_t> shown;
    std::size_t end = first;
    for (; end < packets.size() && packets[end].frame + clip.start < to; ++end) {
        const std::int64_t frame = packets[end].frame + clip.start;
        if (frame < *from || !shown.insert(frame).second) return "its groups of pictures are open";
    }
    // Fewer frames before the next key frame in decode order: some show before it (open GOPs).
    if (static_cast<std::int64_t>(shown.size()) != to - *from) return "its groups of pictures are open";
    for (std::size_t j = 0; j < first; ++j) {
        if (packets[j].frame + clip.start >= *from) return "its groups of pictures are open";
    }
    for (std::size_t j = end; j < packets.size(); ++j) {
        if (packets[j].frame + clip.start < to) return "its groups of pictures are open";
    }
    const std::int64_t windowDelay = packets[first].frame - packets[first].dtsFrame;
    for (std::size_t j = first; j < end; ++j) {
        if (packets[j].dtsFrame - packets[first].dtsFrame != static_cast<std::int64_t>(j - first)) {
            return "its decode timestamps are not one frame apart";
        }
    }
    delay = WindowDelay{windowDelay, read.derivedDecodeTimes};
    window.from = *from;
    window.to = to;
    window.first = static_cast<std::int64_t>(first);
    window.count = static_cast<std::int64_t>(end - first);
    window.shift = clip.start;
    window.timeBase = read.timeBase;
    window.originSeconds = clip.originSeconds;
    return "";
}

// The output's delay with a clip's joined to it, or why they cannot be one.
std::string joinDelays(const WindowDelay& clip, WindowDelay& output)
{
    constexpr int kMostDelay = 16;  // frames; an encoder holds back no more
    if (clip.frames > kMostDelay) return "its frames are held back too long before they are shown";
    const bool fits = clip.atLeast ? (output.atLeast || clip.frames <= output.frames)
                                   : (output.atLeast ? clip.frames >= output.frames : clip.frames == output.frames);
    if (!fits) return "its frames are reordered unlike the first clip's";
    output.frames = std::max(output.frames, clip.frames);
    output.atLeast = output.atLeast && clip.atLeast;
    return "";
}

std::uint32_t firstFreeId(const AvcConfig& config)
{
    std::uint32_t free = 0;
    for (const std::vector<Bytes>* units : {&config.sps, &config.pps}) {
        for (const Bytes& unit : *units) free = std::max(free, parameterSetId(unit).value_or(kMostParameterId) + 1);
    }
    return free;
}

bool sameBytes(const AVCodecParameters& a, const AVCodecParameters& b)
{
    return a.extradata_size == b.extradata_size &&
           (a.extradata_size == 0 || std::memcmp(a.extradata, b.extradata, static_cast<std::size_t>(a.extradata_size)) == 0);
}

InputPtr openVideoOnly(const std::string& path, int& index)
{
    InputPtr input = openClipFile(path);
    index = videoStreamOf(*input, path);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    }
    return input;
}

}  // namespace

void copyPackets(const CopyWindow& window, const std::string& path, AVRational fps,
                 const std::function<void(AVPacket& packet)>& write)
{
    int index = -1;
    InputPtr input = openVideoOnly(path, index);
    PacketPtr packet = newPacket();
    for (std::int64_t n = 0; n < window.first + window.count; ++n) {
        const int status = readStreamPacket(*input, index, *packet);
        if (status < 0) throw MediaError(path + ": cannot read its video packets: " + errorText(status));
        if (n >= window.first) {
            std::int64_t frame = 0;
            gridFrame(packet->pts, window.timeBase, window.originSeconds, fps, frame);
            packet->pts = frame + window.shift;
            packet->dts = window.firstDecodeTime + (n - window.first);
            packet->duration = 1;
            packet->pos = -1;
            write(*packet);
        }
        av_packet_unref(packet.get());
    }
}

bool containerTakes(const std::string& container, AVCodecID codec)
{
    const auto named = [&container](const char* name) { return container.find(name) != std::string::npos; };
    if (named("mp4") || named("mov") || named("matroska")) return true;
    if ((codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_AAC) && named("ipod")) return true;
    return codec == AV_CODEC_ID_VP9 && named("webm");
}

CopyPlan planCopy(const CopyRequest& request)
{
    CopyPlan plan;
    WindowDelay delay{0, true};  // the output's: as stored in the clips, else the longest derived
    const AVCodecParameters* base = nullptr;
    for (std::size_t c = 0; c < request.clips.size(); ++c) {
        const CopyClip& clip = request.clips[c];
        const std::string name = "clip " + std::to_string(c + 1) + " (" + clip.path + ")";
        if (c > 0 && !base) {
            plan.notes.push_back(name + " is not copied" + kNotAsTheFirst);
            continue;
        }
        ClipPackets read;
        std::string why;
        if (clip.still) {
            why = "it is a still picture";
        } else {
            read = readPackets(clip, request.fps);
            why = streamMismatch(request, clip, *read.parameters);
        }
        if (why.empty() && base && !sameBytes(*base, *read.parameters)) why = "its parameter sets are not the first clip's";
        CopyWindow window;
        window.clip = c;
        WindowDelay windowDelay;
        if (why.empty()) why = findWindow(clip, read, window, windowDelay);
        if (why.empty()) why = joinDelays(windowDelay, delay);
        if (c == 0 && why.empty()) {
            const std::uint8_t* extradata = read.parameters->extradata;
            const auto size = static_cast<std::size_t>(read.parameters->extradata_size);
            plan.stream.codec = read.parameters->codec_id;
            if (plan.stream.codec == AV_CODEC_ID_H264) {
                plan.stream.config = *parseAvcConfig(extradata, size);
                plan.stream.lengthSize = plan.stream.config.lengthSize;
                plan.stream.freeId = firstFreeId(plan.stream.config);
                if (plan.stream.freeId > kMostParameterId) why = "its parameter sets leave no id free";
            } else if (plan.stream.codec == AV_CODEC_ID_VP9) {
                plan.stream.lengthSize = 0;  // frames as they are, no units
            } else {
                const HevcConfig config = *parseHevcConfig(extradata, size);
                plan.stream.lengthSize = config.lengthSize;
                plan.stream.inBandSets = lengthPrefixedUnits(config.units, config.lengthSize);
            }
        }
        if (!why.empty()) {
            plan.notes.push_back(name + " is not copied: " + why);
            continue;
        }
        if (c == 0) {
            plan.stream.parameters = std::move(read.parameters);
            base = plan.stream.parameters.get();
        }
        plan.windows.push_back(window);
    }
    plan.stream.delay = static_cast<int>(delay.frames);
    for (CopyWindow& window : plan.windows) window.firstDecodeTime = window.from - delay.frames;
    if (plan.windows.empty()) plan.stream.parameters.reset();
    return plan;
}

}  // namespace tubeoff::media
