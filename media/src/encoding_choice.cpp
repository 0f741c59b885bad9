/*
 * Turns the user's options and the output's name into a container, a video encoder with its pixel
 * format and rate control, and, when there is sound, an audio encoder with its sample format, rate
 * and channels. chooseEncoding drives it all in a fixed order: the container first, since default
 * encoders and the checks on named ones depend on it, then the video, then the audio. The helpers
 * before it answer single questions from FFmpeg's own tables, without opening an encoder. A choice
 * that cannot work ends in a MediaError, by which time the result may be partly filled.
 */
#include "encoding_choice.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "tubeoff/sequence/container_defaults.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tubeoff::media {

namespace {

constexpr const char* kDefaultPreset = "medium";
constexpr int kPreferredRate = 48000;  // when the encoder cannot take the clip's rate

// Containers that can be written as a stream, never going back: for -o - and FIFOs.
constexpr const char* kStreamable[] = {"matroska", "webm", "mpegts", "nut"};

// FFmpeg's own MPEG-style encoders keep a constant quality by a fixed quantiser.
constexpr AVCodecID kQscaleEncoders[] = {AV_CODEC_ID_MPEG4,     AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO,
                                         AV_CODEC_ID_FLV1,      AV_CODEC_ID_MSMPEG4V3,  AV_CODEC_ID_H263P,
                                         AV_CODEC_ID_MJPEG};
constexpr int kDefaultQscale = 3;  // about the picture quality of crf 18 in x264 on these

// x264's and x265's presets, fastest first.
constexpr const char* kX26xPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                        "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Looks only at the encoder's private options. FFmpeg normally searches an object that starts with
// an AVClass pointer; with the fake-object flag the address of priv_class stands in for one, so no
// codec context has to be allocated. An encoder without private options has a null priv_class and
// gives false.
bool hasOption(const AVCodec* codec, const char* name)
{
    return codec->priv_class &&
           av_opt_find(const_cast<AVClass**>(&codec->priv_class), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

// The encoders of a kind that container can hold, for messages.
std::string encodersFor(const AVOutputFormat* container, AVMediaType type)
{
    std::string list;
    // The iterator keeps its position in this pointer, which must start as null.
    void* at = nullptr;
    for (const AVCodec* codec = av_codec_iterate(&at); codec; codec = av_codec_iterate(&at)) {
        if (codec->type != type || !av_codec_is_encoder(codec)) continue;
        if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) continue;
        // The query gives 1 for yes, 0 for no and a negative value when the muxer cannot tell.
        // Only a sure yes is listed here, while checkContainerTakes refuses only a sure no.
        if (avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
        if (!list.empty()) list += ", ";
        list += codec->name;
    }
    return list.empty() ? "none" : list;
}

// Tries name as an encoder ("libx264") and then as a codec ("h264"). The kind is checked after the
// lookup, so an audio encoder given as video gets its own message instead of "no such encoder".
// The container serves only the message here; whether it can hold the codec is left to
// checkContainerTakes.
const AVCodec* encoderNamed(const std::string& name, AVMediaType type, const char* option,
                            const AVOutputFormat* container)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        // A codec's own name ("h264", "opus") picks its preferred encoder.
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str());
        // This stays null when the codec is known but this FFmpeg build has no encoder for it, and
        // the error below then covers both cases.
        if (descriptor) codec = avcodec_find_encoder(descriptor->id);
    }
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!codec) {
        throw MediaError(std::string(option) + " " + name + ": no such " + kind + " encoder (for the " +
                         container->name + " container: " + encodersFor(container, type) + ")");
    }
    if (codec->type != type) throw MediaError(std::string(option) + " " + name + ": not a " + kind + " encoder");
    return codec;
}

// The encoder the user named with option, else the container's default of that kind: ours
// where we set one (defaultName), otherwise the one the muxer names.
const AVCodec* chosenEncoder(const std::optional<std::string>& named, AVMediaType type, const char* option,
                             const char* defaultName, const AVOutputFormat* container, const std::string& out)
{
    if (named) return encoderNamed(*named, type, option, container);
    const AVCodecID muxerDefault = type == AVMEDIA_TYPE_VIDEO ? container->video_codec : container->audio_codec;
    // A default name that this FFmpeg build lacks ends in the error below; the muxer's own codec
    // is not tried in its place. A muxer without a codec of this kind names AV_CODEC_ID_NONE,
    // which finds no encoder and ends there too.
    const AVCodec* codec = defaultName ? avcodec_find_encoder_by_name(defaultName) : avcodec_find_encoder(muxerDefault);
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!codec) {
        throw MediaError(out + ": no " + kind + " encoder available for this container; choose one with " + option);
    }
    return codec;
}

// A negative answer, where the muxer has no information, passes here and leaves the decision to
// the muxer itself.
void checkContainerTakes(const AVOutputFormat* container, const AVCodec* codec, const std::string& out)
{
    if (avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        throw MediaError(out + ": the " + container->name + " container cannot hold " + avcodec_get_name(codec->id) +
                         " (encoder " + codec->name + ")");
    }
}

// The list must not be null and ends at AV_PIX_FMT_NONE; callers test for null first.
std::string formatList(const AVPixelFormat* formats)
{
    std::string list;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (!list.empty()) list += ", ";
        list += av_get_pix_fmt_name(*f);
    }
    return list;
}

// A format the user asked for is used or refused, but not replaced. Otherwise the order is the
// clip's own format, then 4:2:0, then the nearest format the encoder lists. A null pix_fmts means
// that the encoder declares no list, so there is nothing to check against.
AVPixelFormat choosePixelFormat(const MixSettings& settings, AVPixelFormat clipFormat, const AVCodec* codec)
{
    const AVPixelFormat* formats = codec->pix_fmts;
    if (settings.pixelFormat) {
        const AVPixelFormat wanted = av_get_pix_fmt(settings.pixelFormat->c_str());
        if (wanted == AV_PIX_FMT_NONE) {
            throw MediaError("--pix-fmt " + *settings.pixelFormat + ": no such pixel format" +
                             (formats ? std::string(" (encoder ") + codec->name + " takes " + formatList(formats) + ")"
                                      : std::string()));
        }
        if (formats) {
            bool taken = false;
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) taken = taken || *f == wanted;
            if (!taken) {
                throw MediaError("--pix-fmt " + *settings.pixelFormat + ": encoder " + codec->name +
                                 " does not take it (it takes " + formatList(formats) + ")");
            }
        }
        // Being in the encoder's list is not enough, as encoders can list hardware formats too.
        // The descriptor is not null here, because wanted came from a successful lookup by name.
        if (av_pix_fmt_desc_get(wanted)->flags & AV_PIX_FMT_FLAG_HWACCEL) {
            throw MediaError("--pix-fmt " + *settings.pixelFormat + ": a hardware format, not a picture layout");
        }
        return wanted;
    }
    if (!formats) return clipFormat != AV_PIX_FMT_NONE ? clipFormat : AV_PIX_FMT_YUV420P;
    // Keeping the clip's format spares a conversion for frames that are otherwise passed on
    // unchanged.
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == clipFormat) return clipFormat;
    }
    // 4:2:0, in the full-range form where the encoder has one (JPEG's).
    for (const AVPixelFormat preferred : {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}) {
        for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
            if (*f == preferred) return preferred;
        }
    }
    // Reached by encoders without 4:2:0, such as PNG's. The listed format that loses least from
    // B,G,R bytes is taken; the 0 says that there is no alpha to keep.
    return avcodec_find_best_pix_fmt_of_list(formats, AV_PIX_FMT_BGR24, 0, nullptr);
}

// The codec id alone does not settle it: libxvid shares the MPEG-4 id with FFmpeg's own mpeg4
// encoder. Names that begin with "lib" are therefore turned away.
bool takesQscale(const AVCodec* codec)
{
    for (AVCodecID id : kQscaleEncoders) {
        if (codec->id == id && std::string(codec->name).rfind("lib", 0) != 0) return true;
    }
    return false;
}

bool isX26x(const AVCodec* codec) { return std::string(codec->name).rfind("libx26", 0) == 0; }

// The names an encoder's preset option takes: its named values, else x264's and x265's
// list; empty when they are not known here.
std::vector<std::string> presetNames(const AVCodec* codec)
{
    std::vector<std::string> names;
    // x264 and x265 take the preset as free text, so their option carries no named values to read
    // and the fixed list stands in.
    if (isX26x(codec)) {
        for (const char* name : kX26xPresets) names.emplace_back(name);
        return names;
    }
    const AVClass* const* object = &codec->priv_class;
    const AVOption* option = av_opt_find(const_cast<AVClass**>(object), "preset", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    // An option without a unit has no named values. The empty result makes chooseEncoding accept
    // whatever name was given.
    if (!option || !option->unit) return names;
    // Options and their named values sit in one table. A value belongs to the preset option when
    // it is a constant with the same unit string.
    for (const AVOption* o = av_opt_next(object, nullptr); o; o = av_opt_next(object, o)) {
        if (o->type == AV_OPT_TYPE_CONST && o->unit && std::string(o->unit) == option->unit) names.emplace_back(o->name);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool isStreamable(const AVOutputFormat* container)
{
    for (const char* name : kStreamable) {
        if (std::string(container->name) == name) return true;
    }
    return false;
}

// The clip's rate wins if the encoder lists it, then 48000, then the nearest listed rate. With
// 44100 asked of a list of 48000, 24000 and 16000 the result is 48000. The list ends with 0, and a
// null list means that the encoder states no limits.
int chooseSampleRate(const AVCodec* codec, int rate)
{
    const int* rates = codec->supported_samplerates;
    if (!rates) return rate;
    int best = rates[0];
    for (const int* r = rates; *r != 0; ++r) {
        if (*r == rate) return rate;
        // Used only when 48000 is not listed either. For 32000 and a list of 44100, 22050, 11025
        // the distances are 12100, 9950 and 20975, so 22050 is kept. On a tie the earlier entry
        // stays.
        if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
    }
    for (const int* r = rates; *r != 0; ++r) {
        if (*r == kPreferredRate) return kPreferredRate;
    }
    return best;
}

}  // namespace

// A channel layout can own a heap-allocated channel map. Copying an Encoding is deleted so that
// the map is freed once.
Encoding::~Encoding()
{
    if (audio) av_channel_layout_uninit(&audio->layout);
}

// Expects a fresh out: fields that the chosen path does not need, such as crf or audio, are left
// as they are and not reset.
void chooseEncoding(const MixSettings& settings, AVPixelFormat clipFormat, int sampleRate,
                    const AVChannelLayout* layout, Encoding& out)
{
    const std::string& shown = settings.shownName;
    const std::string extension = sequence::lowerExtension(shown);
    const std::string streams = joined(std::vector<std::string>(std::begin(kStreamable), std::end(kStreamable)));
    if (settings.format) {
        out.container = av_guess_format(settings.format->c_str(), nullptr, nullptr);
        if (!out.container) throw MediaError("--format " + *settings.format + ": no such container (for example " + streams + ")");
    } else if (shown == "-") {
        throw MediaError("-o -: standard output has no extension; give the container with --format (" + streams + ")");
    } else {
        out.container = av_guess_format(nullptr, shown.c_str(), nullptr);
        // An empty extension is refused even if FFmpeg guessed a container, since the defaults
        // further down are looked up by extension.
        if (!out.container || extension.empty()) {
            throw MediaError(shown + ": no container is known for the extension " +
                             (extension.empty() ? std::string("(none)") : "." + extension) +
                             " (for example .mp4, .mkv, .mov, .webm; or give one with --format)");
        }
    }
    // This muxer writes a file per frame and fills the frame's number into the name, so
    // frames_%05d.png gives frames_00001.png and so on. The test also applies when the container
    // came from --format.
    if (std::string(out.container->name) == "image2" && !av_filename_number_test(shown.c_str())) {
        throw MediaError(shown + ": a picture file holds one frame; name a numbered sequence such as frames_%05d" +
                         (extension.empty() ? std::string() : "." + extension));
    }
    if (settings.streamedOutput && !isStreamable(out.container)) {
        throw MediaError(shown + ": the " + out.container->name + " container must go back to finish its file, which " +
                         "a stream cannot; for a stream choose --format " + streams);
    }
    // With --format the extension no longer describes the container, so its defaults are skipped
    // and the muxer's own codecs are used.
    const sequence::ContainerDefaults* defaults = settings.format ? nullptr : sequence::containerDefaultsFor(extension);

    VideoEncoding& video = out.video;
    video.codec = chosenEncoder(settings.videoCodec, AVMEDIA_TYPE_VIDEO, "--vcodec", defaults ? defaults->video : nullptr,
                                out.container, shown);
    checkContainerTakes(out.container, video.codec, shown);
    video.pixelFormat = choosePixelFormat(settings, clipFormat, video.codec);

    // At most one of crf, bitrate and qscale is set below. What the user gave comes first, then
    // the encoder's default crf, then the default quantiser. For mpeg4 with no options that gives
    // qscale 3, with --vbitrate the given rate, and with --crf an error. An encoder that fits none
    // of these keeps its own default.
    const bool hasCrf = hasOption(video.codec, "crf");
    if (settings.crf && settings.videoBitrate) throw MediaError("--crf and --vbitrate: give one of them");
    if (settings.crf) {
        if (!hasCrf) {
            throw MediaError(std::string("--crf: encoder ") + video.codec->name +
                             " has no constant-quality setting; give a rate with --vbitrate");
        }
        video.crf = settings.crf;
    } else if (settings.videoBitrate) {
        video.bitrate = *settings.videoBitrate;
    } else if (hasCrf) {
        video.crf = sequence::defaultCrf(video.codec->name);
    } else if (takesQscale(video.codec)) {
        video.qscale = kDefaultQscale;
    }
    // The two describe one rate buffer, its fill rate and its size, so either alone is refused.
    if (settings.maxRate.has_value() != settings.bufferSize.has_value()) {
        throw MediaError(settings.maxRate ? "--maxrate: needs --bufsize" : "--bufsize: needs --maxrate");
    }
    // FFmpeg holds the buffer size in an int, while the rates are 64-bit.
    if (settings.bufferSize && *settings.bufferSize > INT32_MAX) throw MediaError("--bufsize: at most 2147483647 bits");
    video.maxRate = settings.maxRate.value_or(0);
    video.bufferSize = settings.bufferSize.value_or(0);
    video.quietLibrary = !settings.verbose;
    const bool hasPreset = hasOption(video.codec, "preset");
    if (settings.preset) {
        if (!hasPreset) throw MediaError(std::string("--preset: encoder ") + video.codec->name + " has no presets");
        const std::vector<std::string> names = presetNames(video.codec);
        // An empty list means that the names are not known here, so the given one goes through for
        // the encoder to judge.
        bool known = names.empty();
        for (const std::string& name : names) known = known || name == *settings.preset;
        if (!known) {
            throw MediaError("--preset " + *settings.preset + ": encoder " + video.codec->name + " has no such preset (" +
                             joined(names) + ")");
        }
        video.preset = settings.preset;
    } else if (hasPreset && isX26x(video.codec)) {
        video.preset = kDefaultPreset;
    }

    // Containers without sound (pictures, GIF) leave it out, unless an encoder was named.
    if (layout && out.container->audio_codec == AV_CODEC_ID_NONE && !settings.audioCodec) {
        const bool pictures = std::string(out.container->name) == "image2";
        out.note = pictures ? "no sound: picture files hold none"
                            : std::string("no sound: the ") + out.container->name + " container holds none";
        return;
    }

    if (!layout) return;
    AudioEncoding audio;
    audio.codec = chosenEncoder(settings.audioCodec, AVMEDIA_TYPE_AUDIO, "--acodec", defaults ? defaults->audio : nullptr,
                                out.container, shown);
    checkContainerTakes(out.container, audio.codec, shown);
    // The encoder's first format is the fallback, and planar float replaces it wherever it is
    // listed. FLAC, which lists 16 and 32 bit integers, gets 16 bit. An encoder without a list
    // gets planar float.
    audio.sampleFormat = audio.codec->sample_fmts ? audio.codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = audio.codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP) audio.sampleFormat = *f;
    }
    audio.sampleRate = chooseSampleRate(audio.codec, sampleRate);
    check(av_channel_layout_copy(&audio.layout, layout), shown);
    if (audio.codec->ch_layouts) {
        // The list ends with an entry of no channels. When the clip's layout is not in it, the
        // first entry replaces the copy, so the number of channels can differ from the clip's and
        // the sound must be converted to audio.layout.
        bool taken = false;
        for (const AVChannelLayout* l = audio.codec->ch_layouts; l->nb_channels != 0; ++l) {
            taken = taken || av_channel_layout_compare(l, layout) == 0;
        }
        if (!taken) {
            av_channel_layout_uninit(&audio.layout);
            check(av_channel_layout_copy(&audio.layout, &audio.codec->ch_layouts[0]), shown);
        }
    }
    audio.bitrate = settings.audioBitrate.value_or(kDefaultAudioBitrate);
    // This copies the struct with its pointers, which hands the layout to out. The local has no
    // destructor, so Encoding's destructor is the one place that frees it.
    out.audio = audio;
}

}  // namespace tubeoff::media
