#include "encoding_choice.h"

#include <cctype>
#include <cstdlib>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tubeoff::media {

namespace {

constexpr int kVp9Crf = 31;
constexpr const char* kDefaultPreset = "medium";
constexpr int kPreferredRate = 48000;  // when the encoder cannot take the clip's rate

struct ContainerDefaults {
    const char* extension;
    const char* video;
    const char* audio;
};

// Players everywhere take H.264 with AAC in these, VP9 with Opus in WebM.
constexpr ContainerDefaults kDefaults[] = {
    {"mp4", "libx264", "aac"}, {"m4v", "libx264", "aac"},         {"mov", "libx264", "aac"},
    {"mkv", "libx264", "aac"}, {"webm", "libvpx-vp9", "libopus"},
};

std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

const ContainerDefaults* defaultsFor(const std::string& extension)
{
    for (const ContainerDefaults& defaults : kDefaults) {
        if (extension == defaults.extension) return &defaults;
    }
    return nullptr;
}

bool hasOption(const AVCodec* codec, const char* name)
{
    return codec->priv_class &&
           av_opt_find(const_cast<AVClass**>(&codec->priv_class), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

const AVCodec* encoderNamed(const std::string& name, AVMediaType type, const char* option)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        // A codec's own name ("h264", "opus") picks its preferred encoder.
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str());
        if (descriptor) codec = avcodec_find_encoder(descriptor->id);
    }
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!codec) throw MediaError(std::string(option) + " " + name + ": no such " + kind + " encoder");
    if (codec->type != type) throw MediaError(std::string(option) + " " + name + ": not a " + kind + " encoder");
    return codec;
}

// The encoder the user named with option, else the container's default of that kind: ours
// where we set one (defaultName), otherwise the one the muxer names.
const AVCodec* chosenEncoder(const std::optional<std::string>& named, AVMediaType type, const char* option,
                             const char* defaultName, AVCodecID muxerDefault, const std::string& out)
{
    if (named) return encoderNamed(*named, type, option);
    const AVCodec* codec = defaultName ? avcodec_find_encoder_by_name(defaultName) : avcodec_find_encoder(muxerDefault);
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!codec) {
        throw MediaError(out + ": no " + kind + " encoder available for this container; choose one with " + option);
    }
    return codec;
}

void checkContainerTakes(const AVOutputFormat* container, const AVCodec* codec, const std::string& out)
{
    if (avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        throw MediaError(out + ": the " + container->name + " container cannot hold " + avcodec_get_name(codec->id) +
                         " (encoder " + codec->name + ")");
    }
}

std::string formatList(const AVPixelFormat* formats)
{
    std::string list;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (!list.empty()) list += ", ";
        list += av_get_pix_fmt_name(*f);
    }
    return list;
}

AVPixelFormat choosePixelFormat(const MixSettings& settings, AVPixelFormat clipFormat, const AVCodec* codec)
{
    const AVPixelFormat* formats = codec->pix_fmts;
    if (settings.pixelFormat) {
        const AVPixelFormat wanted = av_get_pix_fmt(settings.pixelFormat->c_str());
        if (wanted == AV_PIX_FMT_NONE) throw MediaError("--pix-fmt " + *settings.pixelFormat + ": no such pixel format");
        if (formats) {
            bool taken = false;
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) taken = taken || *f == wanted;
            if (!taken) {
                throw MediaError("--pix-fmt " + *settings.pixelFormat + ": encoder " + codec->name +
                                 " does not take it (it takes " + formatList(formats) + ")");
            }
        }
        if (av_pix_fmt_desc_get(wanted)->flags & AV_PIX_FMT_FLAG_HWACCEL) {
            throw MediaError("--pix-fmt " + *settings.pixelFormat + ": a hardware format, not a picture layout");
        }
        return wanted;
    }
    if (!formats) return clipFormat != AV_PIX_FMT_NONE ? clipFormat : AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == clipFormat) return clipFormat;
    }
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_YUV420P) return AV_PIX_FMT_YUV420P;
    }
    return avcodec_find_best_pix_fmt_of_list(formats, AV_PIX_FMT_BGR24, 0, nullptr);
}

int chooseSampleRate(const AVCodec* codec, int rate)
{
    const int* rates = codec->supported_samplerates;
    if (!rates) return rate;
    int best = rates[0];
    for (const int* r = rates; *r != 0; ++r) {
        if (*r == rate) return rate;
        if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
    }
    for (const int* r = rates; *r != 0; ++r) {
        if (*r == kPreferredRate) return kPreferredRate;
    }
    return best;
}

}  // namespace

Encoding::~Encoding()
{
    if (audio) av_channel_layout_uninit(&audio->layout);
}

void chooseEncoding(const MixSettings& settings, AVPixelFormat clipFormat, int sampleRate,
                    const AVChannelLayout* layout, Encoding& out)
{
    const std::string& shown = settings.shownName;
    const std::string extension = lowerExtension(shown);
    out.container = av_guess_format(nullptr, shown.c_str(), nullptr);
    if (!out.container || extension.empty()) {
        throw MediaError(shown + ": no container is known for the extension " +
                         (extension.empty() ? std::string("(none)") : "." + extension) +
                         " (for example .mp4, .mkv, .mov, .webm)");
    }
    const ContainerDefaults* defaults = defaultsFor(extension);

    VideoEncoding& video = out.video;
    video.codec = chosenEncoder(settings.videoCodec, AVMEDIA_TYPE_VIDEO, "--vcodec", defaults ? defaults->video : nullptr,
                                out.container->video_codec, shown);
    checkContainerTakes(out.container, video.codec, shown);
    video.pixelFormat = choosePixelFormat(settings, clipFormat, video.codec);

    const bool hasCrf = hasOption(video.codec, "crf");
    if (settings.crf) {
        if (!hasCrf) throw MediaError(std::string("--crf: encoder ") + video.codec->name + " has no constant-quality setting");
        video.crf = settings.crf;
    } else if (hasCrf) {
        video.crf = std::string(video.codec->name) == "libvpx-vp9" ? kVp9Crf : kDefaultCrf;
    }
    const bool hasPreset = hasOption(video.codec, "preset");
    if (settings.preset) {
        if (!hasPreset) throw MediaError(std::string("--preset: encoder ") + video.codec->name + " has no presets");
        video.preset = settings.preset;
    } else if (hasPreset && std::string(video.codec->name).rfind("libx26", 0) == 0) {
        video.preset = kDefaultPreset;
    }

    if (!layout) return;
    AudioEncoding audio;
    audio.codec = chosenEncoder(settings.audioCodec, AVMEDIA_TYPE_AUDIO, "--acodec", defaults ? defaults->audio : nullptr,
                                out.container->audio_codec, shown);
    checkContainerTakes(out.container, audio.codec, shown);
    audio.sampleFormat = audio.codec->sample_fmts ? audio.codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = audio.codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP) audio.sampleFormat = *f;
    }
    audio.sampleRate = chooseSampleRate(audio.codec, sampleRate);
    check(av_channel_layout_copy(&audio.layout, layout), shown);
    if (audio.codec->ch_layouts) {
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
    out.audio = audio;
}

}  // namespace tubeoff::media
