#pragma once
// The preview video, encoded by ffmpeg from the numbered frame files.
#include <optional>
#include <string>
#include <vector>

namespace tubeoff::cli {

enum class VideoContainer { Mp4, Webm, Gif, Matroska, Nut, MpegTs };

// Picked from the file name's extension (.mp4, .webm, .gif, .mkv, .nut, .ts, any
// letter case).
std::optional<VideoContainer> containerForPath(const std::string& path);

// By FFmpeg's name, among the containers written as a stream without going back (for
// standard output): matroska, webm, nut, mpegts.
std::optional<VideoContainer> streamingContainerNamed(const std::string& name);
inline constexpr const char* kStreamingContainers = "matroska, webm, nut or mpegts";

struct VideoJob {
    std::string ffmpeg;          // path of the ffmpeg program
    std::string framePattern;    // printf-style, e.g. "dir/frame-%04d.png", frames from 0
    std::string fps;             // decimal frame rate
    VideoContainer container;
    std::string output;          // written whole or not at all by the caller's renaming
};

// ffmpeg's argument vector for the job (element 0 is "ffmpeg").
std::vector<std::string> ffmpegArguments(const VideoJob& job);

// Runs ffmpeg; throws CliError when it cannot start or does not succeed.
void encodeVideo(const VideoJob& job);

// A path written so that ffmpeg takes it as a file, whatever characters it holds.
std::string ffmpegFilePath(const std::string& path);

}  // namespace tubeoff::cli
