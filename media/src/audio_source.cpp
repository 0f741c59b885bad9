/*
 * Turns a clip's audio stream into float planar samples that are pulled in blocks of the caller's
 * size. A read empties the fifo first and asks for more decoding only when it runs dry; each
 * decoded frame is resampled and appended to the fifo. The first frame's timestamp aligns the
 * stream with the clip's time 0, by silence put in front or by samples dropped. Once the decoder
 * and resampler are drained, reads go on with zeros. Reading only moves forward, so blocks must be
 * asked for in order.
 */
#include "audio_source.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "clip_probe.h"

namespace tubeoff::media {

namespace {
constexpr int kFifoStart = 4096;  // samples; the fifo grows as needed
constexpr int kAudioDecoderThreads = 1;  // audio decoding is cheap beside the video's
}

// Stamp 1500 in a 1/1000 time base with origin 1.0 starts 0.5 s into the clip, which is sample
// 24000 at 48000 Hz. The result stays a double so that a wild timestamp can be compared with the
// limits before it is cast to an integer.
double soundSampleAt(std::int64_t stamp, AVRational timeBase, double originSeconds, int sampleRate)
{
    const double start = static_cast<double>(stamp) * av_q2d(timeBase) - originSeconds;
    return std::floor(start * sampleRate + 0.5);
}

// With ended_ set and no fifo, read finds nothing available, decodeMore returns false at once, and
// the whole block is zeroed.
AudioSource::AudioSource(int channels) : channels_(channels), ended_(true) {}

AudioSource::AudioSource(InputPtr input, const std::string& path, double originSeconds, int sampleRate,
                         const AVChannelLayout& layout)
    : path_(path),
      origin_(originSeconds),
      sampleRate_(sampleRate),
      channels_(layout.nb_channels),
      input_(std::move(input)),
      packet_(newPacket()),
      frame_(newFrame())
{
    // Uses input_, not the parameter, which has been moved from by now.
    StreamDecoder opened = openStreamDecoder(*input_, AVMEDIA_TYPE_AUDIO, path, kAudioDecoderThreads);
    stream_ = opened.stream;
    timeBase_ = opened.timeBase;
    decoder_ = std::move(opened.decoder);
    check(av_channel_layout_copy(&layout_, &layout), path);
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels_, kFifoStart));
    if (!fifo_) throw std::bad_alloc();
}

AudioSource::~AudioSource() { av_channel_layout_uninit(&layout_); }

// Resamples one decoded frame into the fifo. A frame with no samples flushes the resampler
// instead.
void AudioSource::take(AVFrame& frame)
{
    // Set up from the first frame, since only a decoded frame tells the format, rate and layout
    // really delivered. The alignment with time 0 is done here too, so it happens once; later
    // frames are appended back to back without a look at their timestamps.
    if (!resampler_) {
        AVChannelLayout in{};
        // An unspecified layout gives only a channel count, so the default layout for that count
        // stands in for it.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&in, frame.ch_layout.nb_channels);
        } else {
            check(av_channel_layout_copy(&in, &frame.ch_layout), path_);
        }
        SwrContext* raw = nullptr;
        const int made = swr_alloc_set_opts2(&raw, &layout_, AV_SAMPLE_FMT_FLTP, sampleRate_, &in,
                                             static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        resampler_.reset(raw);
        check(made, path_ + ": sound");
        check(swr_init(resampler_.get()), path_ + ": cannot resample its sound");
        // Sound starting after the clip's time 0 is preceded by silence; sound before it
        // is dropped.
        const std::int64_t stamp = frame.best_effort_timestamp;
        if (stamp != AV_NOPTS_VALUE) {
            const double samples = soundSampleAt(stamp, timeBase_, origin_, sampleRate_);
            // Both limits keep the casts below in range; a start beyond them is ignored and the
            // sound begins at time 0. Sound starting 10 ms late at 48000 Hz gives 480 samples of
            // silence. Every plane can point at the same zeros because the fifo only reads from
            // them.
            if (samples > 0.0 && samples < kMostSoundSamples) {
                const int silence = static_cast<int>(samples);
                std::vector<float> zeros(static_cast<std::size_t>(silence), 0.0f);
                std::vector<void*> planes(static_cast<std::size_t>(channels_), zeros.data());
                check(av_audio_fifo_write(fifo_.get(), planes.data(), silence), path_);
            } else if (samples < 0.0 && samples > -kMostSoundSamples) {
                toDrop_ = static_cast<std::int64_t>(-samples);
            }
        }
    }
    // An upper bound that counts samples still held inside the resampler, so one call can take all
    // the output.
    const int room = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    check(room, path_ + ": sound");
    FramePtr converted = newFrame();
    converted->format = AV_SAMPLE_FMT_FLTP;
    // At least 1, because av_frame_get_buffer refuses a frame without samples.
    converted->nb_samples = room > 0 ? room : 1;
    check(av_channel_layout_copy(&converted->ch_layout, &layout_), path_);
    check(av_frame_get_buffer(converted.get(), 0), path_);
    // A null input tells swr_convert to give out what it has buffered.
    const std::uint8_t** in = frame.nb_samples > 0 ? const_cast<const std::uint8_t**>(frame.extended_data) : nullptr;
    const int done = swr_convert(resampler_.get(), converted->extended_data, converted->nb_samples, in,
                                 frame.nb_samples);
    check(done, path_ + ": cannot resample its sound");
    int skip = 0;
    // The samples to drop may span several frames: with 1500 to drop and 1024 converted, this
    // frame is skipped whole and 476 remain for the next.
    if (toDrop_ > 0) {
        skip = static_cast<int>(toDrop_ < done ? toDrop_ : done);
        toDrop_ -= skip;
    }
    if (done > skip) {
        std::vector<void*> planes(static_cast<std::size_t>(channels_));
        for (int c = 0; c < channels_; ++c) planes[static_cast<std::size_t>(c)] = reinterpret_cast<float*>(converted->extended_data[c]) + skip;
        check(av_audio_fifo_write(fifo_.get(), planes.data(), done - skip), path_);
    }
}

// Works until one frame has gone through take or the sound is over. True does not promise new
// samples, since the frame may have been dropped whole; read simply checks the fifo again.
bool AudioSource::decodeMore()
{
    while (!ended_) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == 0) {
            take(*frame_);
            av_frame_unref(frame_.get());
            return true;
        }
        if (received == AVERROR_EOF) {
            ended_ = true;
            // Without a resampler no frame was ever decoded, so nothing is held back.
            if (resampler_) {
                // What the resampler still holds.
                AVFrame empty{};
                empty.nb_samples = 0;
                empty.format = AV_SAMPLE_FMT_FLTP;
                empty.best_effort_timestamp = AV_NOPTS_VALUE;
                take(empty);
            }
            // True when a tail is left, so that read collects it before it turns to silence; the
            // next call returns false through ended_.
            return av_audio_fifo_size(fifo_.get()) > 0;
        }
        if (received != AVERROR(EAGAIN)) {
            throw MediaError(path_ + ": cannot decode the sound at " + clockText(lastPacketSeconds_) + ": " +
                             errorText(received));
        }
        const int read = readStreamPacket(*input_, stream_, *packet_);
        if (read == AVERROR_EOF) {
            // A null packet starts draining: the loop goes on receiving the frames the decoder
            // still holds until it reports its own end.
            check(avcodec_send_packet(decoder_.get(), nullptr), path_);
            continue;
        }
        if (read < 0) {
            throw MediaError(path_ + ": cannot read the sound after " + clockText(lastPacketSeconds_) + ": " +
                             errorText(read));
        }
        // Kept in the clip's own time, for the error messages only.
        if (packet_->pts != AV_NOPTS_VALUE) {
            lastPacketSeconds_ = static_cast<double>(packet_->pts) * av_q2d(timeBase_) - origin_;
        }
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            throw MediaError(path_ + ": cannot decode the sound at " + clockText(lastPacketSeconds_) + ": " +
                             errorText(sent));
        }
    }
    return false;
}

void AudioSource::read(float* const* planes, int count)
{
    int filled = 0;
    while (filled < count) {
        const int available = fifo_ ? av_audio_fifo_size(fifo_.get()) : 0;
        if (available > 0) {
            // Takes what is there, up to what is missing: with count 1024 and 600 available, 600
            // are copied, and the other 424 wait for more decoding.
            const int n = available < count - filled ? available : count - filled;
            std::vector<void*> targets(static_cast<std::size_t>(channels_));
            for (int c = 0; c < channels_; ++c) targets[static_cast<std::size_t>(c)] = planes[c] + filled;
            check(av_audio_fifo_read(fifo_.get(), targets.data(), n), path_);
            filled += n;
            continue;
        }
        if (!decodeMore()) break;
    }
    // After an early end, the samples from filled on are silence; after a full read this clears
    // zero bytes.
    for (int c = 0; c < channels_; ++c) std::memset(planes[c] + filled, 0, sizeof(float) * static_cast<std::size_t>(count - filled));
}

}  // namespace tubeoff::media
