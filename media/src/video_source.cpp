#include "video_source.h"

#include "clip_probe.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

VideoSource::VideoSource(const std::string& path, double originSeconds)
    : path_(path), origin_(originSeconds), input_(openClip(path)), packet_(newPacket())
{
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) throw MediaError(path + ": no video stream");
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = input_->streams[stream_];
    timeBase_ = stream->time_base;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw std::bad_alloc();
    check(avcodec_parameters_to_context(decoder_.get(), stream->codecpar), path);
    decoder_->pkt_timebase = timeBase_;
    decoder_->thread_count = 0;  // as many as the decoder finds useful
    const int opened = avcodec_open2(decoder_.get(), codec, nullptr);
    if (opened < 0) throw MediaError(path + ": cannot open the video decoder: " + errorText(opened));
}

std::string VideoSource::where() const
{
    return decodedAny_ ? "after its frame at " + clockText(lastSeconds_) : "at its start";
}

double VideoSource::frameSeconds(const AVFrame& frame)
{
    const std::int64_t stamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    // Without a timestamp, or one going back, a frame follows its predecessor directly.
    double t = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * av_q2d(timeBase_) - origin_ : lastSeconds_;
    if (decodedAny_ && t < lastSeconds_) t = lastSeconds_;
    lastSeconds_ = t;
    decodedAny_ = true;
    return t;
}

bool VideoSource::decodeNext(FramePtr& into)
{
    if (ended_) return false;
    if (!into) into = newFrame();
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), into.get());
        if (received == 0) return true;
        if (received == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN)) throw MediaError(path_ + ": cannot decode the video " + where() + ": " + errorText(received));
        if (draining_) {
            ended_ = true;
            return false;
        }
        int read = 0;
        for (;;) {
            read = av_read_frame(input_.get(), packet_.get());
            if (read < 0 || packet_->stream_index == stream_) break;
            av_packet_unref(packet_.get());
        }
        if (read == AVERROR_EOF) {
            draining_ = true;
            check(avcodec_send_packet(decoder_.get(), nullptr), path_);
            continue;
        }
        if (read < 0) {
            throw MediaError(path_ + ": cannot read the video " + where() + ": " + errorText(read));
        }
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            throw MediaError(path_ + ": cannot decode the video " + where() + ": " + errorText(sent));
        }
    }
}

const AVFrame& VideoSource::frameAt(std::int64_t gridIndex, AVRational fps)
{
    if (!current_) {
        if (!decodeNext(current_)) throw MediaError(path_ + ": no video frame could be decoded");
        frameSeconds(*current_);
        hasNext_ = decodeNext(next_);
        if (hasNext_) nextSeconds_ = frameSeconds(*next_);
    }
    // The middle of grid step gridIndex, in seconds.
    const double limit = (static_cast<double>(gridIndex) + 0.5) * av_q2d(av_inv_q(fps));
    while (hasNext_ && nextSeconds_ < limit) {
        std::swap(current_, next_);
        hasNext_ = decodeNext(next_);
        if (hasNext_) nextSeconds_ = frameSeconds(*next_);
    }
    return *current_;
}

}  // namespace tubeoff::media
