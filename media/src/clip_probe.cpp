/*
 * Examines an opened clip and gathers what the mix needs to know about it: picture size, rate,
 * start, length and sound. Limits and decoders are checked from the stream headers, and no frame
 * is decoded. The length comes last because finding it may read the input to its end. Stream
 * choice is shared with openStreamDecoder, so the video stream that is probed is also the one
 * decoded later. Problems with the video throw MediaError, while sound that cannot be used leaves
 * the clip silent.
 */
#include "clip_probe.h"

#include <cmath>
#include <string>
#include <utility>

#include "clip_input.h"
#include "clip_length.h"

namespace tubeoff::media {

ClipInfo::ClipInfo(ClipInfo&& other) noexcept
    : path(std::move(other.path)),
      duration(other.duration),
      startSeconds(other.startSeconds),
      still(other.still),
      video(other.video),
      sound(std::move(other.sound))
{
    // Moving from an optional leaves it engaged. Without the reset, both destructors would release
    // the same channel layout.
    other.sound.reset();
}

ClipInfo::~ClipInfo()
{
    if (sound) av_channel_layout_uninit(&sound->layout);
}

namespace {

// Also serves AV_TIME_BASE_Q, in which the container's own times are given.
double seconds(std::int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

bool attachedPicture(const AVStream& stream) { return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

// Used for frame rates as well: a zero numerator or denominator means unknown.
bool validBase(AVRational base) { return base.num > 0 && base.den > 0; }

// Picture files (and pipes of pictures): one frame, no length of their own.
bool isPictureFormat(const AVInputFormat& format)
{
    // Matches names such as "png_pipe"; the suffix alone does not count.
    const std::string name = format.name;
    const std::string pipe = "_pipe";
    return name == "image2" ||
           (name.size() > pipe.size() && name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0);
}

std::string rateText(AVRational rate)
{
    char text[48];
    // 30000/1001 prints as "29.97 fps".
    std::snprintf(text, sizeof text, "%.6g fps", av_q2d(rate));
    return text;
}

// The video's length in seconds from its time 0: the stream's header, its DURATION tag,
// else the end of its last packet. A file whose data all ends before the length its
// container declares is cut short. Lengths FFmpeg guesses from the bit rate are no
// lengths: a file without one in its header (a streamed recording) is read to its end.
double videoLength(AVFormatContext& input, int index, const ClipInfo& info)
{
    const AVStream& stream = *input.streams[index];
    const bool guessed = input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    // The header's duration is already a length, so the start is not taken off, unlike the two
    // results below, which are end times.
    if (!guessed && stream.duration > 0 && stream.duration != AV_NOPTS_VALUE) {
        return seconds(stream.duration, stream.time_base);
    }
    // A tag of 10.5 s on a video starting at 0.5 s gives a length of 10 s.
    if (const auto tagged = taggedLength(stream)) return *tagged - info.startSeconds;
    const PacketEnds ends = readPacketEnds(input, index, info.video.frameRate, info.path);
    if (!ends.video) throw MediaError(info.path + ": its video stream holds no timed packet");
    // Compares the latest end over every stream, because the container's duration covers them all:
    // a video shorter than its sound is not cut short. A guessed duration proves nothing here, so
    // it is left out.
    if (!guessed && input.duration > 0 && input.duration != AV_NOPTS_VALUE && ends.data) {
        const double start = input.start_time != AV_NOPTS_VALUE ? seconds(input.start_time, AV_TIME_BASE_Q) : 0.0;
        const double declaredEnd = start + seconds(input.duration, AV_TIME_BASE_Q);
        if (*ends.data < declaredEnd - kTruncationSlack) {
            throw MediaError(info.path + ": the file ends at " + clockText(*ends.data - start) + ", before the " +
                             clockText(declaredEnd - start) + " its header declares: it is cut short");
        }
    }
    return *ends.video - info.startSeconds;
}

}  // namespace

// FFmpeg's best choice is taken unless it is cover art; then the first video stream that is not an
// attached picture is used. cover only decides which message is thrown.
int videoStreamOf(AVFormatContext& input, const std::string& path)
{
    const int best = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && !attachedPicture(*input.streams[best])) return best;
    bool cover = best >= 0;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (!attachedPicture(stream)) return static_cast<int>(i);
        cover = true;
    }
    if (cover) throw MediaError(path + ": no video stream, only an attached picture (cover art)");
    throw MediaError(path + ": no video stream");
}

// Opens a decoder for one stream and makes the input skip the others. An input therefore serves a
// single decoder: a second stream needs an input of its own, as its packets are discarded here.
StreamDecoder openStreamDecoder(AVFormatContext& input, AVMediaType kind, const std::string& path,
                                int threadCount)
{
    const std::string kindName = av_get_media_type_string(kind);
    StreamDecoder opened;
    opened.stream = kind == AVMEDIA_TYPE_VIDEO ? videoStreamOf(input, path)
                                                : av_find_best_stream(&input, kind, -1, -1, nullptr, 0);
    // Only reached with a negative index for kinds other than video, since videoStreamOf throws by
    // itself.
    if (opened.stream < 0) throw MediaError(path + ": no " + kindName + " stream");
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (static_cast<int>(i) != opened.stream) input.streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream* stream = input.streams[opened.stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw MediaError(path + ": no decoder for its " + kindName);
    opened.timeBase = stream->time_base;
    opened.decoder.reset(avcodec_alloc_context3(codec));
    if (!opened.decoder) throw std::bad_alloc();
    check(avcodec_parameters_to_context(opened.decoder.get(), stream->codecpar), path);
    // Tells the decoder the unit of the packets' timestamps. This and the thread count must be set
    // before avcodec_open2.
    opened.decoder->pkt_timebase = opened.timeBase;
    opened.decoder->thread_count = threadCount;
    const int status = avcodec_open2(opened.decoder.get(), codec, nullptr);
    if (status < 0) throw MediaError(path + ": cannot open the " + kindName + " decoder: " + errorText(status));
    return opened;
}

ClipInfo probeClip(const std::string& path)
{
    // The input is closed on return, so the info must hold nothing that points into it.
    InputPtr input = openClipFile(path);
    return probeInput(*input, path);
}

ClipInfo probeInput(AVFormatContext& input, const std::string& path)
{
    ClipInfo info;
    info.path = path;
    const int videoIndex = videoStreamOf(input, path);
    AVStream* stream = input.streams[videoIndex];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0) throw MediaError(path + ": the video stream has no frame size");
    // Refused here, before any frame of that size is allocated.
    if (par->width > kMaxClipSide || par->height > kMaxClipSide) {
        throw MediaError(path + ": its video declares " + std::to_string(par->width) + "x" +
                         std::to_string(par->height) + " pixels, beyond the " + std::to_string(kMaxClipSide) +
                         " a side this program takes");
    }
    if (!validBase(stream->time_base)) throw MediaError(path + ": its video stream has no valid time base");
    if (!avcodec_find_decoder(par->codec_id)) {
        throw MediaError(path + ": no decoder for its video (" + avcodec_get_name(par->codec_id) + ")");
    }
    info.still = isPictureFormat(*input.iformat);
    ClipVideo& video = info.video;
    video.width = par->width;
    video.height = par->height;
    const AVRational sar = av_guess_sample_aspect_ratio(&input, stream, nullptr);
    // An unknown aspect ratio, such as 0/1, is taken as square pixels.
    video.sampleAspect = sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1};
    const AVRational rate = av_guess_frame_rate(&input, stream, nullptr);
    // Picture files are exempt: a rate reported for them is the demuxer's setting, not a property
    // of the picture.
    if (!info.still && validBase(rate) && av_q2d(rate) > kMaxClipFps) {
        throw MediaError(path + ": its video declares " + rateText(rate) + ", beyond the " +
                         rateText(AVRational{static_cast<int>(kMaxClipFps), 1}) + " this program takes");
    }
    // 0/1 marks a rate that is unknown or has no meaning; readPacketEnds then counts a video
    // packet without duration as lasting no time.
    video.frameRate = validBase(rate) && !info.still ? rate : AVRational{0, 1};
    video.tags = tagsOf(*par);
    video.pixelFormat = pixelFormatOf(*par);
    video.turn = orientationOf(*stream);

    // This is the clip's time 0: videoLength takes it off the end times it finds. A stream without
    // a start time is taken to begin at 0.
    info.startSeconds = stream->start_time != AV_NOPTS_VALUE ? seconds(stream->start_time, stream->time_base) : 0.0;
    if (!std::isfinite(info.startSeconds)) throw MediaError(path + ": its video starts at no valid time");

    // Passing the video's index makes FFmpeg prefer sound from the same program, which matters in
    // files that carry several.
    const int audioIndex = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0 && !info.still) {
        const AVStream* audioStream = input.streams[audioIndex];
        const AVCodecParameters* audio = audioStream->codecpar;
        // If one of these fails, sound stays unset and the clip counts as silent; nothing is
        // thrown.
        if (audio->sample_rate > 0 && audio->ch_layout.nb_channels > 0 && validBase(audioStream->time_base) &&
            avcodec_find_decoder(audio->codec_id)) {
            ClipSound sound;
            sound.sampleRate = audio->sample_rate;
            if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                av_channel_layout_default(&sound.layout, audio->ch_layout.nb_channels);
            } else {
                check(av_channel_layout_copy(&sound.layout, &audio->ch_layout), path);
            }
            // From here on info's destructor releases the layout, so the local must not be
            // uninitialized as well.
            info.sound = sound;
        }
    }

    if (!info.still) {
        // Needs path, startSeconds and the frame rate already filled in, and may leave the input
        // at its end, so packets cannot be read from it afterwards without seeking.
        info.duration = videoLength(input, videoIndex, info);
        // Catches lengths that come out at zero or below, such as a tag of 2 s on a video that
        // starts at 3 s.
        if (!std::isfinite(info.duration) || !(info.duration > 0.0)) {
            throw MediaError(path + ": its video tells no length");
        }
    }
    return info;
}

// Returns 0 with a packet of the wanted stream, which the caller must unref, or the negative code,
// end of file included. Packets of other streams are released here, so none leaks while skipping.
int readStreamPacket(AVFormatContext& input, int stream, AVPacket& packet)
{
    for (;;) {
        const int read = av_read_frame(&input, &packet);
        if (read < 0 || packet.stream_index == stream) return read;
        av_packet_unref(&packet);
    }
}

}  // namespace tubeoff::media
