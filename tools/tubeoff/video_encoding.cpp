/*
 * Picks a video container, builds the ffmpeg command line for it and runs it, reporting a failed
 * run as a CliError. The two lookups turn a file name or a format name into the container that a
 * VideoJob carries. encodeVideo then has ffmpegArguments build the arguments and hands them to a
 * child process.
 */
#include "video_encoding.h"

#include <algorithm>
#include <cctype>

#include "cli_error.h"
#include "process/child_process.h"
#include "process/interrupt.h"
#include "tubeoff/sequence/container_defaults.h"

namespace tubeoff::cli {

namespace {
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    // Without this check, a text shorter than the suffix would start the comparison before its
    // first character: "a.ts" has 4, ".webm" has 5.
    if (text.size() < suffix.size()) return false;
    // suffix is lower case.
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char s, char t) { return std::tolower(static_cast<unsigned char>(t)) == s; });
}

// yuv420p needs even sides: one black column or row is added to odd ones.
const char* kEvenSides = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
}  // namespace

std::optional<VideoContainer> containerForPath(const std::string& path)
{
    if (endsWithIgnoringCase(path, ".mp4")) return VideoContainer::Mp4;
    if (endsWithIgnoringCase(path, ".webm")) return VideoContainer::Webm;
    if (endsWithIgnoringCase(path, ".gif")) return VideoContainer::Gif;
    if (endsWithIgnoringCase(path, ".mkv")) return VideoContainer::Matroska;
    if (endsWithIgnoringCase(path, ".nut")) return VideoContainer::Nut;
    if (endsWithIgnoringCase(path, ".ts")) return VideoContainer::MpegTs;
    return std::nullopt;
}

std::optional<VideoContainer> streamingContainerNamed(const std::string& name)
{
    // Case matters here, unlike for extensions: "WebM" gives nullopt.
    if (name == "matroska") return VideoContainer::Matroska;
    if (name == "webm") return VideoContainer::Webm;
    if (name == "nut") return VideoContainer::Nut;
    if (name == "mpegts") return VideoContainer::MpegTs;
    return std::nullopt;
}

std::string ffmpegFilePath(const std::string& path)
{
    // The file: prefix keeps a colon in the name from reading as a protocol, and a
    // leading '-' from reading as an option.
    return "file:" + path;
}

std::vector<std::string> ffmpegArguments(const VideoJob& job)
{
    // ffmpeg applies options to the next file named, so the frame rate and start number must stand
    // before -i.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-framerate", job.fps, "-start_number", "0", "-i",
                                     ffmpegFilePath(job.framePattern)};
    // The encoder and its quality of this container's row in the table tubeoff mix uses.
    const auto encoder = [](const char* extension) { return sequence::containerDefaultsFor(extension)->video; };
    const auto crf = [](const char* encoderName) { return std::to_string(sequence::defaultCrf(encoderName)); };
    switch (job.container) {
    case VideoContainer::Mp4:
        // A frame 641 pixels wide is padded to ceil(320.5) * 2 = 642. +faststart moves the index
        // to the front, so playback can start before the whole file has arrived.
        args.insert(args.end(), {"-vf", kEvenSides, "-c:v", encoder("mp4"), "-pix_fmt", "yuv420p", "-crf",
                                 crf(encoder("mp4")), "-movflags", "+faststart", "-f", "mp4"});
        break;
    case VideoContainer::Webm:
        // Constant quality alone: no bit rate beside it.
        args.insert(args.end(), {"-vf", kEvenSides, "-c:v", encoder("webm"), "-pix_fmt", "yuv420p", "-crf",
                                 crf(encoder("webm")), "-b:v", "0", "-f", "webm"});
        break;
    case VideoContainer::Matroska:
    case VideoContainer::Nut:
    case VideoContainer::MpegTs: {
        const char* muxer = job.container == VideoContainer::Matroska ? "matroska"
                            : job.container == VideoContainer::Nut    ? "nut"
                                                                      : "mpegts";
        // These three differ only in the muxer and take a fixed encoder and quality, not the
        // table's.
        args.insert(args.end(), {"-vf", kEvenSides, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-f", muxer});
        break;
    }
    case VideoContainer::Gif:
        // A GIF palette holds at most 256 colours, so one copy of the frames yields the palette
        // and the other is drawn with it; -loop 0 repeats forever.
        args.insert(args.end(), {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", "-f",
                                 "gif"});
        break;
    }
    // The output comes last because the options before it apply to it; -f has already set the
    // format, whatever the extension.
    args.push_back(ffmpegFilePath(job.output));
    return args;
}

void encodeVideo(const VideoJob& job)
{
    const ChildStatus status = runProgram(job.ffmpeg, ffmpegArguments(job));
    // Comes before the status checks, so that an interrupt is not reported as an ffmpeg failure.
    throwIfInterrupted();
    // Must precede the general nonzero check, which would report 127 as a failed encoding.
    if (status.exited && status.code == 127) throw CliError("cannot run " + job.ffmpeg);
    if (!status.exited) {
        throw CliError("ffmpeg was stopped by signal " + std::to_string(status.code) + "; no video written");
    }
    if (status.code != 0) {
        throw CliError("ffmpeg failed (exit status " + std::to_string(status.code) + "); no video written");
    }
}

}  // namespace tubeoff::cli
