#include "tubeoff/sequence/container_defaults.h"

#include <cctype>

namespace tubeoff::sequence {

namespace {

constexpr int kCrf = 18;     // about visually lossless for x264 and x265
constexpr int kVp9Crf = 31;  // libvpx-vp9's scale is its own

// Players everywhere take H.264 with AAC in these, VP9 with Opus in WebM (VP9 rather
// than VP8: every current browser plays it, at a smaller size for the same picture),
// MPEG-4 part 2 in AVI; picture files and GIF hold one picture per frame and no sound.
constexpr ContainerDefaults kDefaults[] = {
    {"mp4", "libx264", "aac"},  {"m4v", "libx264", "aac"},         {"mov", "libx264", "aac"},
    {"mkv", "libx264", "aac"},  {"webm", "libvpx-vp9", "libopus"}, {"ts", "libx264", "aac"},
    {"m2ts", "libx264", "aac"}, {"flv", "libx264", "aac"},         {"avi", "mpeg4", nullptr},
    {"png", "png", nullptr},    {"jpg", "mjpeg", nullptr},         {"jpeg", "mjpeg", nullptr},
    {"bmp", "bmp", nullptr},    {"gif", "gif", nullptr},
};

}  // namespace

std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

const ContainerDefaults* containerDefaultsFor(const std::string& extension)
{
    for (const ContainerDefaults& defaults : kDefaults) {
        if (extension == defaults.extension) return &defaults;
    }
    return nullptr;
}

int defaultCrf(const std::string& encoder) { return encoder == "libvpx-vp9" ? kVp9Crf : kCrf; }

}  // namespace tubeoff::sequence
