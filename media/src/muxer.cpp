/*
 * Encodes video and sound with libavcodec and interleaves the packets, along with ones made
 * elsewhere, into one container file with libavformat. The constructor sets up streams and
 * encoders and writes the header; after that each packet, encoded or copied, passes through write,
 * which moves it to its stream's time base. Video can come in several encoded spans with copied
 * packets between them: endEncodedSpan drains the encoder and the next writeVideo opens another.
 * Beside a copied H.264 stream, both sets of headers share one record and encoded packets become
 * length-prefixed units. finish drains what remains and completes the file.
 */
#include "muxer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace tubeoff::media {

namespace {
constexpr int kVariableFrameSamples = 1024;  // for encoders that take any frame size

// Sets one of the codec's private options, so it has to run before avcodec_open2 reads them. An
// unknown name or a refused value throws, with what and the value in the message.
void setOption(AVCodecContext* encoder, const char* name, const std::string& value, const std::string& what)
{
    const int set = av_opt_set(encoder->priv_data, name, value.c_str(), 0);
    if (set < 0) throw MediaError(what + " " + value + ": " + errorText(set));
}

std::string profileName(int profile)
{
    switch (profile) {
    case FF_PROFILE_H264_BASELINE:
    case FF_PROFILE_H264_CONSTRAINED_BASELINE: return "baseline";
    case FF_PROFILE_H264_MAIN: return "main";
    case FF_PROFILE_H264_HIGH: return "high";
    case FF_PROFILE_H264_HIGH_10: return "high10";
    case FF_PROFILE_H264_HIGH_422: return "high422";
    case FF_PROFILE_H264_HIGH_444_PREDICTIVE: return "high444";
    default: return "";
    }
}

// An empty result makes openVideoEncoder leave the profile option unset.
std::string hevcProfileName(int profile)
{
    switch (profile) {
    case FF_PROFILE_HEVC_MAIN: return "main";
    case FF_PROFILE_HEVC_MAIN_10: return "main10";
    default: return "";
    }
}

// The encoder's settings for packets that stand beside a copied stream: the stream's
// delay from decode to display (B-frames, and their pyramid), and for x264 parameter
// set ids of its own, for x265 parameter sets in every key frame.
std::string matchingParameters(const CopiedStream& copied)
{
    if (copied.codec == AV_CODEC_ID_VP9) return "";  // libvpx takes its profile from the pixel format
    if (copied.codec == AV_CODEC_ID_HEVC) {
        std::string reordering = "bframes=0";
        // A delay of 1 allows B-frames that no other frame refers to; from 2 on, B-frames may be
        // references themselves, which is the pyramid.
        if (copied.delay == 1) reordering = "bframes=4:b-pyramid=0";
        if (copied.delay >= 2) reordering = "bframes=4:b-pyramid=1";
        // The container's record holds the copied stream's parameter sets, so the encoder's own
        // have to travel in the packets.
        return "repeat-headers=1:" + reordering;
    }
    std::string reordering = "bframes=0";
    if (copied.delay == 1) reordering = "bframes=3:b-pyramid=none";
    if (copied.delay >= 2) reordering = "bframes=3:b-pyramid=normal";
    // With a free id of 1 and a delay of 2 this gives "sps-id=1:bframes=3:b-pyramid=normal". An id
    // the copied stream already uses would make besideEachOther refuse the pair.
    return "sps-id=" + std::to_string(copied.freeId) + ":" + reordering;
}

}  // namespace

CodecPtr openAudioEncoder(const AudioEncoding& a, const AVOutputFormat& container, const std::string& shown)
{
    CodecPtr encoder(avcodec_alloc_context3(a.codec));
    if (!encoder) throw std::bad_alloc();
    AVCodecContext* ae = encoder.get();
    ae->sample_fmt = a.sampleFormat;
    ae->sample_rate = a.sampleRate;
    check(av_channel_layout_copy(&ae->ch_layout, &a.layout), shown);
    ae->bit_rate = a.bitrate;
    // One tick per sample, so the pts of an audio frame is a sample count.
    ae->time_base = AVRational{1, a.sampleRate};
    // Such containers keep codec headers in the stream's record, not in the packets; the flag must
    // be set before the encoder opens.
    if (container.flags & AVFMT_GLOBALHEADER) ae->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(ae, a.codec, nullptr);
    if (opened < 0) throw MediaError(shown + ": cannot open the audio encoder " + a.codec->name + ": " + errorText(opened));
    return encoder;
}

// Runs once from the constructor and again from writeVideo after an ended span. The reset frees
// the previous encoder with any packets still inside, so that one must have been drained. With
// matchOptions_ set, the video stream's parameters must already hold the copied stream's.
void Muxer::openVideoEncoder()
{
    const VideoEncoding& v = videoEncoding_;
    video_.reset(avcodec_alloc_context3(v.codec));
    if (!video_) throw std::bad_alloc();
    AVCodecContext* ve = video_.get();
    ve->width = shape_.width;
    ve->height = shape_.height;
    ve->sample_aspect_ratio = shape_.aspect;
    // One tick per frame: 25 fps gives 1/25, so a frame's output index serves as its pts.
    ve->time_base = av_inv_q(shape_.fps);
    ve->framerate = shape_.fps;
    ve->pix_fmt = v.pixelFormat;
    ve->color_range = shape_.tags.range;
    ve->colorspace = shape_.tags.matrix;
    ve->color_primaries = shape_.tags.primaries;
    ve->color_trc = shape_.tags.transfer;
    ve->chroma_sample_location = shape_.tags.chromaLocation;
    ve->thread_count = 0;
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) ve->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (v.crf) {
        setOption(ve, "crf", std::to_string(*v.crf), "--crf");
        if (std::string(v.codec->name) == "libvpx-vp9") ve->bit_rate = 0;  // constant quality alone
    }
    if (v.qscale) {
        ve->flags |= AV_CODEC_FLAG_QSCALE;
        // The quality is given in lambda units, 118 to a step: a qscale of 2 becomes 236.
        ve->global_quality = FF_QP2LAMBDA * *v.qscale;
    }
    // Comes after the crf step so that a given bitrate replaces the zero set there for libvpx-vp9.
    if (v.bitrate > 0) ve->bit_rate = v.bitrate;
    if (v.maxRate > 0) {
        ve->rc_max_rate = v.maxRate;
        ve->rc_buffer_size = static_cast<int>(v.bufferSize);
    }
    if (v.quietLibrary && std::string(v.codec->name) == "libx265") setOption(ve, "x265-params", "log-level=error", "x265");
    if (v.preset) setOption(ve, "preset", *v.preset, "--preset");
    // The result is not checked, so a refusal of this option does not stop the encode.
    if (std::string(v.codec->name) == "libvpx-vp9") av_opt_set_int(ve->priv_data, "row-mt", 1, 0);
    if (!matchOptions_.empty()) {
        const AVCodecParameters& copied = *videoStream_->codecpar;
        if (copied.codec_id == AV_CODEC_ID_HEVC) {
            const std::string profile = hevcProfileName(copied.profile);
            if (!profile.empty()) setOption(ve, "profile", profile, "the copied stream's profile");
            // Setting x265-params again replaces the earlier value, so the log level has to be
            // repeated here.
            setOption(ve, "x265-params", (v.quietLibrary ? "log-level=error:" : "") + matchOptions_,
                      "the copied stream's settings");
        } else {
            setOption(ve, "profile", profileName(copied.profile), "the copied stream's profile");
            // The level is stored times ten: 31 becomes "3.1" and 40 becomes "4.0".
            setOption(ve, "level", std::to_string(copied.level / 10) + "." + std::to_string(copied.level % 10),
                      "the copied stream's level");
            setOption(ve, "x264-params", matchOptions_, "the copied stream's settings");
        }
    }
    const int videoOpened = avcodec_open2(ve, v.codec, nullptr);
    if (videoOpened < 0) {
        throw MediaError(shown_ + ": cannot open the video encoder " + v.codec->name +
                         (matchOptions_.empty() ? "" : " as the copied stream's") + ": " + errorText(videoOpened));
    }
}

Muxer::Muxer(const std::string& path, const std::string& shown, const Encoding& encoding, const VideoShape& shape,
             const CopiedStream* copied)
    : shown_(shown), shape_(shape), videoEncoding_(encoding.video), packet_(newPacket())
{
    check(avformat_alloc_output_context2(&muxer_, encoding.container, nullptr, path.c_str()), shown);
    videoStream_ = avformat_new_stream(muxer_, nullptr);
    if (!videoStream_) throw std::bad_alloc();
    if (copied) {
        check(avcodec_parameters_copy(videoStream_->codecpar, copied->parameters.get()), shown);
        // A tag taken over from the source container may not suit this one; zero lets the muxer
        // choose its own.
        videoStream_->codecpar->codec_tag = 0;
        // This and the stream's parameters and colour tags are read by openVideoEncoder, so they
        // are set before it is called.
        matchOptions_ = matchingParameters(*copied);
        lengthSize_ = copied->lengthSize;
        // The encoded packets tell the colours the copied ones tell, so the stream says one
        // thing throughout (an untagged stream stays untagged).
        shape_.tags = tagsOf(*copied->parameters);
    }
    openVideoEncoder();
    AVCodecContext* ve = video_.get();
    if (copied && copied->codec != AV_CODEC_ID_H264) {
        // HEVC: the stream's own parameter sets stay in its record, the encoder's go in
        // band. VP9: every key frame carries its own header; the container's record (vpcC,
        // CodecPrivate) is written from the copied stream's profile and format.
    } else if (copied) {
        // Kept for writeVideo: the file's header is written once, so encoders of later spans must
        // produce these same bytes.
        encoderHeaders_.assign(ve->extradata, ve->extradata + ve->extradata_size);
        const auto both = besideEachOther(copied->config, ve->extradata, static_cast<std::size_t>(ve->extradata_size));
        if (!both) throw MediaError(shown + ": the encoder's parameter sets cannot stand beside the copied stream's");
        const Bytes record = writeAvcConfig(*both);
        AVCodecParameters* par = videoStream_->codecpar;
        av_freep(&par->extradata);
        // libavformat frees this buffer itself, so it must come from av_malloc's family, with the
        // zeroed padding that libavcodec's readers may run into.
        par->extradata = static_cast<std::uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) throw std::bad_alloc();
        std::memcpy(par->extradata, record.data(), record.size());
        par->extradata_size = static_cast<int>(record.size());
    } else {
        check(avcodec_parameters_from_context(videoStream_->codecpar, ve), shown);
    }
    // Only a request: avformat_write_header may choose another time base, which is why write
    // rescales to the stream's value each time.
    videoStream_->time_base = ve->time_base;
    videoStream_->avg_frame_rate = shape.fps;
    videoStream_->sample_aspect_ratio = shape.aspect;

    if (encoding.audio) {
        audio_ = openAudioEncoder(*encoding.audio, *muxer_->oformat, shown);
        const AVCodecContext* ae = audio_.get();
        audioStream_ = avformat_new_stream(muxer_, nullptr);
        if (!audioStream_) throw std::bad_alloc();
        check(avcodec_parameters_from_context(audioStream_->codecpar, ae), shown);
        audioStream_->time_base = ae->time_base;
    }

    // Formats with this flag do their own output and have no pb to open or close.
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
    // The call above leaves the options it did not use in the dictionary, so it is freed before
    // the result can throw.
    av_dict_free(&options);
    if (written < 0) throw MediaError(shown + ": cannot start the file: " + errorText(written));
}

// Closes the output if finish has not done so, since avio_closep sets pb to null. No trailer is
// written here; freeing the context also frees the streams.
Muxer::~Muxer()
{
    if (muxer_) {
        if (muxer_->pb && !(muxer_->oformat->flags & AVFMT_NOFILE)) avio_closep(&muxer_->pb);
        avformat_free_context(muxer_);
    }
}

// Zero means no sound. An encoder with a fixed frame size reports that size; one that takes
// variable sizes, or reports zero, gets the constant.
int Muxer::audioFrameSamples() const
{
    if (!audio_) return 0;
    if (audio_->frame_size > 0 && !(audio_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        return audio_->frame_size;
    }
    return kVariableFrameSamples;
}

void Muxer::write(AVPacket& packet, AVRational timeBase, AVStream* stream)
{
    // At 25 fps, pts 50 in a stream time base of 1/12800 becomes 25600.
    av_packet_rescale_ts(&packet, timeBase, stream->time_base);
    packet.stream_index = stream->index;
    // Takes over the packet's reference and leaves it blank, so packet_ can be filled again and a
    // caller's packet comes back empty.
    const int written = av_interleaved_write_frame(muxer_, &packet);
    if (written < 0) throw MediaError(shown_ + ": cannot write: " + errorText(written));
}

// Hands the encoder one frame, or null to drain it, then writes each packet that is ready. A
// drained encoder takes no more frames, hence the new one for each span.
void Muxer::send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
{
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0) throw MediaError(shown_ + ": cannot encode: " + errorText(sent));
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet_.get());
        // EAGAIN means the encoder wants another frame, EOF that draining is complete. Reading up
        // to this point each time leaves room for the next send.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received < 0) throw MediaError(shown_ + ": cannot encode: " + errorText(received));
        if (stream == videoStream_ && lengthSize_ > 0) {
            // Samples of a stream whose parameter sets are in its record: units behind lengths.
            const Bytes units = lengthPrefixed(packet_->data, static_cast<std::size_t>(packet_->size), lengthSize_);
            PacketPtr converted = newPacket();
            check(av_new_packet(converted.get(), static_cast<int>(units.size())), shown_);
            std::memcpy(converted->data, units.data(), units.size());
            // Carries over timestamps, duration and the key frame flag, so it must happen before
            // packet_ is unreferenced.
            check(av_packet_copy_props(converted.get(), packet_.get()), shown_);
            av_packet_unref(packet_.get());
            write(*converted, encoder->time_base, stream);
            continue;
        }
        write(*packet_, encoder->time_base, stream);
    }
}

// Goes past the encoder into the same stream as encoded video. Decode times in a stream have to
// rise, so encoded packets that belong earlier must be flushed with endEncodedSpan first.
void Muxer::writeCopiedVideo(AVPacket& packet) { write(packet, av_inv_q(shape_.fps), videoStream_); }

void Muxer::endEncodedSpan()
{
    // An encoder that has had no frame yet serves the next span as it is.
    if (spanEnded_ || framesInSpan_ == 0) return;
    // Calling this twice does no harm, because spanEnded_ stays set until writeVideo opens the
    // next encoder.
    send(video_.get(), videoStream_, nullptr);
    spanEnded_ = true;
}

void Muxer::writeVideo(AVFrame& frame, std::int64_t index)
{
    if (spanEnded_) {
        openVideoEncoder();
        const AVCodecContext* ve = video_.get();
        // Packets of this span refer to parameter sets in the header already written, so different
        // ones would make them undecodable. With no stored headers the comparison is skipped.
        if (!encoderHeaders_.empty() && !std::equal(encoderHeaders_.begin(), encoderHeaders_.end(), ve->extradata,
                                                     ve->extradata + ve->extradata_size)) {
            throw MediaError(shown_ + ": the encoder's parameter sets changed from one encoded span to the next");
        }
        spanEnded_ = false;
        framesInSpan_ = 0;
    }
    ++framesInSpan_;
    // The index counts from the start of the output, not of the span, so spans and copied packets
    // share one timeline.
    frame.pts = index;
    send(video_.get(), videoStream_, &frame);
}

void Muxer::writeAudio(AVFrame& frame) { send(audio_.get(), audioStream_, &frame); }

// Rescaled from the time base of this muxer's own audio encoder, which must therefore exist even
// when the packets come from elsewhere.
void Muxer::writeSoundPacket(AVPacket& packet) { write(packet, audio_->time_base, audioStream_); }

// Both encoders must be drained before the trailer, after which no packet can be added. Closing
// flushes buffered bytes, so its result is checked too: a full disk may show up only there.
void Muxer::finish()
{
    endEncodedSpan();
    if (audio_) send(audio_.get(), audioStream_, nullptr);
    const int trailer = av_write_trailer(muxer_);
    if (trailer < 0) throw MediaError(shown_ + ": cannot finish the file: " + errorText(trailer));
    if (muxer_->pb && !(muxer_->oformat->flags & AVFMT_NOFILE)) {
        const int closed = avio_closep(&muxer_->pb);
        if (closed < 0) throw MediaError(shown_ + ": cannot write: " + errorText(closed));
    }
}

// Gives the format and then the encoder, such as "h264 (libx264)".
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
