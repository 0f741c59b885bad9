#include "clip_probe.h"

#include <utility>

namespace tubeoff::media {

ClipInfo::ClipInfo(ClipInfo&& other) noexcept
    : path(std::move(other.path)),
      duration(other.duration),
      startSeconds(other.startSeconds),
      video(other.video),
      sound(std::move(other.sound))
{
    other.sound.reset();
}

ClipInfo::~ClipInfo()
{
    if (sound) av_channel_layout_uninit(&sound->layout);
}

InputPtr openClip(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (opened == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (opened < 0) throw MediaError(path + ": cannot open: " + errorText(opened));
    InputPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw MediaError(path + ": cannot read its streams: " + errorText(found));
    return input;
}

StreamDecoder openStreamDecoder(AVFormatContext& input, AVMediaType kind, const std::string& path,
                                int threadCount)
{
    const std::string kindName = av_get_media_type_string(kind);
    const AVCodec* codec = nullptr;
    StreamDecoder opened;
    opened.stream = av_find_best_stream(&input, kind, -1, -1, &codec, 0);
    if (opened.stream < 0 || !codec) throw MediaError(path + ": no " + kindName + " stream");
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (static_cast<int>(i) != opened.stream) input.streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream* stream = input.streams[opened.stream];
    opened.timeBase = stream->time_base;
    opened.decoder.reset(avcodec_alloc_context3(codec));
    if (!opened.decoder) throw std::bad_alloc();
    check(avcodec_parameters_to_context(opened.decoder.get(), stream->codecpar), path);
    opened.decoder->pkt_timebase = opened.timeBase;
    opened.decoder->thread_count = threadCount;
    const int status = avcodec_open2(opened.decoder.get(), codec, nullptr);
    if (status < 0) throw MediaError(path + ": cannot open the " + kindName + " decoder: " + errorText(status));
    return opened;
}

namespace {

double seconds(std::int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

}  // namespace

ClipInfo probeClip(const std::string& path)
{
    InputPtr input = openClip(path);
    ClipInfo info;
    info.path = path;
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) throw MediaError(path + ": no video stream");
    AVStream* stream = input->streams[videoIndex];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0) throw MediaError(path + ": the video stream has no frame size");
    if (!avcodec_find_decoder(par->codec_id)) {
        throw MediaError(path + ": no decoder for its video (" + avcodec_get_name(par->codec_id) + ")");
    }
    ClipVideo& video = info.video;
    video.width = par->width;
    video.height = par->height;
    const AVRational sar = av_guess_sample_aspect_ratio(input.get(), stream, nullptr);
    video.sampleAspect = sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1};
    const AVRational rate = av_guess_frame_rate(input.get(), stream, nullptr);
    video.frameRate = rate.num > 0 && rate.den > 0 ? rate : AVRational{0, 1};
    video.tags.range = par->color_range;
    video.tags.matrix = par->color_space;
    video.tags.primaries = par->color_primaries;
    video.tags.transfer = par->color_trc;
    video.tags.chromaLocation = par->chroma_location;

    info.startSeconds = stream->start_time != AV_NOPTS_VALUE ? seconds(stream->start_time, stream->time_base) : 0.0;
    if (stream->duration > 0) {
        info.duration = seconds(stream->duration, stream->time_base);
    } else if (input->duration > 0) {
        const double start = input->start_time != AV_NOPTS_VALUE ? seconds(input->start_time, AV_TIME_BASE_Q) : 0.0;
        info.duration = seconds(input->duration, AV_TIME_BASE_Q) - (info.startSeconds - start);
    } else {
        throw MediaError(path + ": the container does not tell the video's duration");
    }

    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
        const AVCodecParameters* audio = input->streams[audioIndex]->codecpar;
        if (audio->sample_rate > 0 && audio->ch_layout.nb_channels > 0 && avcodec_find_decoder(audio->codec_id)) {
            ClipSound sound;
            sound.sampleRate = audio->sample_rate;
            if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                av_channel_layout_default(&sound.layout, audio->ch_layout.nb_channels);
            } else {
                check(av_channel_layout_copy(&sound.layout, &audio->ch_layout), path);
            }
            info.sound = sound;
        }
    }
    return info;
}

int readStreamPacket(AVFormatContext& input, int stream, AVPacket& packet)
{
    for (;;) {
        const int read = av_read_frame(&input, &packet);
        if (read < 0 || packet.stream_index == stream) return read;
        av_packet_unref(&packet);
    }
}

}  // namespace tubeoff::media
