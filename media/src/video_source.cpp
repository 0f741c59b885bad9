#include "video_source.h"

#include <cmath>
#include <utility>

#include "clip_probe.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

namespace {
// An origin this far into the clip is reached by seeking to the key frame before it
// rather than by decoding every frame up to it.
constexpr double kSeekAfter = 2.0;  // seconds
}  // namespace

std::int32_t videoDecoderThreads(std::int32_t processors)
{
    if (processors < 1) return kDecodersOwnCount;
    return processors < kMostDecoderThreads ? processors : kMostDecoderThreads;
}

VideoSource::VideoSource(InputPtr input, const std::string& path, double originSeconds, double lengthSeconds,
                         double frameSeconds, std::int32_t decoderThreads)
    : path_(path),
      origin_(originSeconds),
      length_(lengthSeconds),
      frameSeconds_(frameSeconds),
      input_(std::move(input)),
      packet_(newPacket())
{
    StreamDecoder opened = openStreamDecoder(*input_, AVMEDIA_TYPE_VIDEO, path, decoderThreads);
    stream_ = opened.stream;
    timeBase_ = opened.timeBase;
    decoder_ = std::move(opened.decoder);
    const AVStream* stream = input_->streams[stream_];
    if (stream->start_time != AV_NOPTS_VALUE) startSeconds_ = static_cast<double>(stream->start_time) * av_q2d(timeBase_);
    // A demuxer that cannot seek leaves reading at the start, which only costs time.
    if (length_ > 0.0 && origin_ - startSeconds_ > kSeekAfter) sought_ = seekNear(origin_);
}

bool VideoSource::seekNear(double seconds)
{
    const double stamp = std::floor(seconds / av_q2d(timeBase_));
    constexpr double kMostStamp = 9.0e18;
    if (!(stamp > -kMostStamp && stamp < kMostStamp)) return false;
    const auto target = static_cast<std::int64_t>(stamp);
    if (avformat_seek_file(input_.get(), stream_, INT64_MIN, target, target, 0) < 0) return false;
    avcodec_flush_buffers(decoder_.get());
    return true;
}

void VideoSource::decodeFirst()
{
    if (!decodeNext(current_)) throw MediaError(path_ + ": no video frame could be decoded");
    firstSeconds_ = frameSeconds(*current_);
    hasNext_ = decodeNext(next_);
    if (hasNext_) nextSeconds_ = frameSeconds(*next_);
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
        const int read = readStreamPacket(*input_, stream_, *packet_);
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

void VideoSource::readFrom(double seconds)
{
    if (current_ || !(seconds > 0.0)) return;
    readFrom_ = seconds;
    sought_ = seekNear(origin_ + seconds);
}

const AVFrame& VideoSource::frameAt(std::int64_t gridIndex, AVRational fps)
{
    if (!current_) {
        decodeFirst();
        // A seek that landed past the origin is undone: the clip is read from its start.
        if (sought_ && firstSeconds_ > readFrom_ + 0.5 * frameSeconds_) {
            sought_ = false;
            if (!seekNear(startSeconds_)) throw MediaError(path_ + ": cannot seek back to its start");
            draining_ = false;
            ended_ = false;
            decodedAny_ = false;
            lastSeconds_ = 0.0;
            decodeFirst();
        }
    }
    // The middle of grid step gridIndex, in seconds.
    const double limit = (static_cast<double>(gridIndex) + 0.5) * av_q2d(av_inv_q(fps));
    while (hasNext_ && nextSeconds_ < limit) {
        std::swap(current_, next_);
        hasNext_ = decodeNext(next_);
        if (hasNext_) nextSeconds_ = frameSeconds(*next_);
    }
    // Past the last frame by more than two frames' time, inside the clip's length: the
    // data stopped early. A still picture's one frame lasts as long as it is asked for.
    const double step = av_q2d(av_inv_q(fps));
    const double slack = 2.0 * (frameSeconds_ > step ? frameSeconds_ : step);
    if (!hasNext_ && limit > lastSeconds_ + slack && length_ > lastSeconds_ + slack) {
        throw MediaError(path_ + ": its video ends after its frame at " + clockText(lastSeconds_) +
                         ", before its length " + clockText(length_) + ": the file is cut short or damaged");
    }
    return *current_;
}

}  // namespace tubeoff::media
