#include "muxer.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace tubeoff::media {

namespace {
constexpr int kVariableFrameSamples = 1024;  // for encoders that take any frame size

void setOption(AVCodecContext* encoder, const char* name, const std::string& value, const std::string& what)
{
    const int set = av_opt_set(encoder->priv_data, name, value.c_str(), 0);
    if (set < 0) throw MediaError(what + " " + value + ": " + errorText(set));
}
}  // namespace

Muxer::Muxer(const std::string& path, const std::string& shown, const Encoding& encoding,
                       const VideoShape& shape)
    : shown_(shown), packet_(newPacket())
{
    check(avformat_alloc_output_context2(&muxer_, encoding.container, nullptr, path.c_str()), shown);

    const VideoEncoding& v = encoding.video;
    video_.reset(avcodec_alloc_context3(v.codec));
    if (!video_) throw std::bad_alloc();
    AVCodecContext* ve = video_.get();
    ve->width = shape.width;
    ve->height = shape.height;
    ve->sample_aspect_ratio = shape.aspect;
    ve->time_base = av_inv_q(shape.fps);
    ve->framerate = shape.fps;
    ve->pix_fmt = v.pixelFormat;
    ve->color_range = shape.tags.range;
    ve->colorspace = shape.tags.matrix;
    ve->color_primaries = shape.tags.primaries;
    ve->color_trc = shape.tags.transfer;
    ve->chroma_sample_location = shape.tags.chromaLocation;
    ve->thread_count = 0;
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) ve->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (v.crf) {
        setOption(ve, "crf", std::to_string(*v.crf), "--crf");
        if (std::string(v.codec->name) == "libvpx-vp9") ve->bit_rate = 0;  // constant quality alone
    }
    if (v.qscale) {
        ve->flags |= AV_CODEC_FLAG_QSCALE;
        ve->global_quality = FF_QP2LAMBDA * *v.qscale;
    }
    if (v.bitrate > 0) ve->bit_rate = v.bitrate;
    if (v.maxRate > 0) {
        ve->rc_max_rate = v.maxRate;
        ve->rc_buffer_size = static_cast<int>(v.bufferSize);
    }
    if (v.quietLibrary && std::string(v.codec->name) == "libx265") setOption(ve, "x265-params", "log-level=error", "x265");
    if (v.preset) setOption(ve, "preset", *v.preset, "--preset");
    if (std::string(v.codec->name) == "libvpx-vp9") av_opt_set_int(ve->priv_data, "row-mt", 1, 0);
    const int videoOpened = avcodec_open2(ve, v.codec, nullptr);
    if (videoOpened < 0) {
        throw MediaError(shown + ": cannot open the video encoder " + v.codec->name + ": " + errorText(videoOpened));
    }
    videoStream_ = avformat_new_stream(muxer_, nullptr);
    if (!videoStream_) throw std::bad_alloc();
    check(avcodec_parameters_from_context(videoStream_->codecpar, ve), shown);
    videoStream_->time_base = ve->time_base;
    videoStream_->avg_frame_rate = shape.fps;
    videoStream_->sample_aspect_ratio = shape.aspect;

    if (encoding.audio) {
        const AudioEncoding& a = *encoding.audio;
        audio_.reset(avcodec_alloc_context3(a.codec));
        if (!audio_) throw std::bad_alloc();
        AVCodecContext* ae = audio_.get();
        ae->sample_fmt = a.sampleFormat;
        ae->sample_rate = a.sampleRate;
        check(av_channel_layout_copy(&ae->ch_layout, &a.layout), shown);
        ae->bit_rate = a.bitrate;
        ae->time_base = AVRational{1, a.sampleRate};
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) ae->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int audioOpened = avcodec_open2(ae, a.codec, nullptr);
        if (audioOpened < 0) {
            throw MediaError(shown + ": cannot open the audio encoder " + a.codec->name + ": " +
                             errorText(audioOpened));
        }
        audioStream_ = avformat_new_stream(muxer_, nullptr);
        if (!audioStream_) throw std::bad_alloc();
        check(avcodec_parameters_from_context(audioStream_->codecpar, ae), shown);
        audioStream_->time_base = ae->time_base;
    }

    if (!(muxer_->oformat->flags & AVFMT_NOFILE)) {
        const int opened = avio_open(&muxer_->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) throw MediaError(shown + ": cannot write: " + errorText(opened));
    }
    AVDictionary* options = nullptr;
    const std::string name = muxer_->oformat->name;
    // The index at the front, so players start before the whole file has arrived.
    if (name.find("mp4") != std::string::npos || name.find("mov") != std::string::npos) {
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    const int written = avformat_write_header(muxer_, &options);
    av_dict_free(&options);
    if (written < 0) throw MediaError(shown + ": cannot start the file: " + errorText(written));
}

Muxer::~Muxer()
{
    if (muxer_) {
        if (muxer_->pb && !(muxer_->oformat->flags & AVFMT_NOFILE)) avio_closep(&muxer_->pb);
        avformat_free_context(muxer_);
    }
}

int Muxer::audioFrameSamples() const
{
    if (!audio_) return 0;
    if (audio_->frame_size > 0 && !(audio_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        return audio_->frame_size;
    }
    return kVariableFrameSamples;
}

void Muxer::send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
{
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0) throw MediaError(shown_ + ": cannot encode: " + errorText(sent));
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received < 0) throw MediaError(shown_ + ": cannot encode: " + errorText(received));
        av_packet_rescale_ts(packet_.get(), encoder->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        const int written = av_interleaved_write_frame(muxer_, packet_.get());
        if (written < 0) throw MediaError(shown_ + ": cannot write: " + errorText(written));
    }
}

void Muxer::writeVideo(AVFrame& frame, std::int64_t index)
{
    frame.pts = index;
    send(video_.get(), videoStream_, &frame);
}

void Muxer::writeAudio(AVFrame& frame) { send(audio_.get(), audioStream_, &frame); }

void Muxer::finish()
{
    send(video_.get(), videoStream_, nullptr);
    if (audio_) send(audio_.get(), audioStream_, nullptr);
    const int trailer = av_write_trailer(muxer_);
    if (trailer < 0) throw MediaError(shown_ + ": cannot finish the file: " + errorText(trailer));
    if (muxer_->pb && !(muxer_->oformat->flags & AVFMT_NOFILE)) {
        const int closed = avio_closep(&muxer_->pb);
        if (closed < 0) throw MediaError(shown_ + ": cannot write: " + errorText(closed));
    }
}

std::string Muxer::videoCodecName() const
{
    return std::string(avcodec_get_name(video_->codec_id)) + " (" + video_->codec->name + ")";
}

std::string Muxer::audioCodecName() const
{
    if (!audio_) return "";
    return std::string(avcodec_get_name(audio_->codec_id)) + " (" + audio_->codec->name + ")";
}

}  // namespace tubeoff::media
