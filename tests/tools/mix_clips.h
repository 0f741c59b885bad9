#pragma once
// Video clips for the mix tests, made with ffmpeg, and their frames and sound decoded
// by it: raw R,G,B frames top line first, mono float samples.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_tool.h"
#include "support/tone_level.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/timeline.h"

#ifndef TUBEOFF_FFMPEG_PATH
#error "TUBEOFF_FFMPEG_PATH must name ffmpeg"
#endif

namespace tubeoff::testing {

inline void runFfmpeg(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult run = runProgram(TUBEOFF_FFMPEG_PATH, all, folder);
    if (run.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

// Runs ffmpeg to decode a file: any message it prints at the error level (a damaged
// stream, a bad timestamp) fails the test, not only a failed exit.
inline RunResult decodeWithFfmpeg(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult run = runProgram(TUBEOFF_FFMPEG_PATH, all, folder);
    if (run.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
    if (!run.err.empty()) throw std::runtime_error("ffmpeg reported errors while decoding: " + run.err);
    return run;
}

inline std::string probe(const std::string& file, const std::string& entries, const std::string& folder,
                         const std::string& stream = "v:0")
{
    const RunResult run = runProgram(TUBEOFF_FFPROBE_PATH,
                                     {"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                                      "default=noprint_wrappers=1", file},
                                     folder);
    if (run.exitCode != 0) throw std::runtime_error("ffprobe failed: " + run.err);
    return run.out;
}

// The clip name made by make(name, folder) once per test program, in a folder kept for
// the program's run; its path.
inline const std::string& madeClip(const std::string& name,
                                   void (*make)(const std::string& name, const std::string& folder))
{
    static ScratchFolder folder;
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found == made.end()) {
        make(name, folder.path());
        found = made.emplace(name, folder.file(name)).first;
    }
    return found->second;
}

struct RawFrames {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t frameBytes() const { return static_cast<std::size_t>(width) * height * 3; }
    std::size_t count() const { return bytes.size() / frameBytes(); }
    const std::uint8_t* frame(std::size_t i) const { return bytes.data() + i * frameBytes(); }
};

// Every frame of the file as stored, none repeated or dropped.
inline RawFrames decodeFrames(const std::string& file, std::int32_t width, std::int32_t height,
                              const std::string& folder)
{
    decodeWithFfmpeg({"-i", file, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                      "rgb24", "frames.raw"},
                     folder);
    RawFrames frames;
    frames.width = width;
    frames.height = height;
    frames.bytes = readBytes(folder + "/frames.raw");
    return frames;
}

// The MD5 of every decoded frame of file's video as stored (its own pixel format), with
// ffmpeg's input options (such as -noautorotate) and filters.
inline std::vector<std::string> frameDigests(const std::string& file, const std::string& folder,
                                      const std::vector<std::string>& inputOptions = {},
                                      const std::string& filters = "")
{
    std::vector<std::string> args = inputOptions;
    args.insert(args.end(), {"-i", file, "-map", "0:v:0", "-fps_mode", "passthrough"});
    if (!filters.empty()) args.insert(args.end(), {"-vf", filters});
    args.insert(args.end(), {"-f", "framemd5", "-"});
    const RunResult run = decodeWithFfmpeg(args, folder);
    std::vector<std::string> digests;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

// A decoded picture (R, G, B, top line first) as frame memory, and back.
inline std::vector<std::uint8_t> toFrameMemory(const std::uint8_t* picture, std::int32_t width, std::int32_t height)
{
    const std::int32_t stride = rowStrideFor(width);
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(stride) * height, 0);
    pictureToFrameMemory(picture, PictureFormat::Rgb, width, height, memory.data(), stride, RowOrder::BottomUp);
    return memory;
}

inline std::vector<std::uint8_t> toPicture(const std::vector<std::uint8_t>& memory, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 3);
    frameMemoryToPicture(memory.data(), rowStrideFor(width), RowOrder::BottomUp, width, height, picture.data(),
                         PictureFormat::Rgb);
    return picture;
}

// renderFrame on two decoded pictures at progress, as a decoded picture.
inline std::vector<std::uint8_t> renderedPicture(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                                                 std::int32_t height, float progress)
{
    const std::vector<std::uint8_t> frameA = toFrameMemory(a, width, height);
    const std::vector<std::uint8_t> frameB = toFrameMemory(b, width, height);
    std::vector<std::uint8_t> rendered(frameA.size(), 0);
    renderFrame(makeWorkArea(rendered.data(), frameA.data(), frameB.data(), width, 0, 0, width, height), progress);
    return toPicture(rendered, width, height);
}

// The first sound stream mixed down to one channel at its own rate.
inline std::vector<float> decodeSound(const std::string& file, const std::string& folder)
{
    decodeWithFfmpeg({"-i", file, "-map", "0:a:0", "-ac", "1", "-f", "f32le", "sound.raw"}, folder);
    const std::vector<std::uint8_t> bytes = readBytes(folder + "/sound.raw");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

inline double loudness(const std::vector<float>& samples, int rate, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * rate);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    double sum = 0.0;
    for (std::size_t n = first; n < last; ++n) sum += static_cast<double>(samples[n]) * samples[n];
    return std::sqrt(sum / static_cast<double>(last > first ? last - first : 1));
}

// The MD5 of each packet of a stream ("0:v:0", "0:a:0") as stored, in decode order.
inline std::vector<std::string> packetDigests(const std::string& file, const std::string& folder,
                                              const std::string& stream = "0:v:0")
{
    const RunResult run = runProgram(TUBEOFF_FFMPEG_PATH,
                                     {"-v", "error", "-nostdin", "-i", file, "-map", stream, "-c", "copy", "-f",
                                      "framemd5", "-"},
                                     folder);
    if (run.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
    std::vector<std::string> digests;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

// What ffmpeg says decoding the whole file: nothing when every packet decodes.
inline std::string decodeErrors(const std::string& file, const std::string& folder)
{
    const RunResult run = runProgram(TUBEOFF_FFMPEG_PATH, {"-v", "error", "-nostdin", "-i", file, "-f", "null", "-"},
                                     folder);
    return run.err + (run.exitCode == 0 ? "" : "exit " + std::to_string(run.exitCode));
}

// The times ffprobe reads for entry ("frame=pts_time", "packet=pts_time") of stream
// ("v:0", "a:0"), in units of 1/perSecond s.
inline std::vector<double> probedTimes(const std::string& file, const std::string& stream, const std::string& entry,
                                       double perSecond, const std::string& folder)
{
    const RunResult run = runProgram(TUBEOFF_FFPROBE_PATH,
                                     {"-v", "error", "-select_streams", stream, "-show_entries", entry, "-of", "csv=p=0",
                                      file},
                                     folder);
    if (run.exitCode != 0) throw std::runtime_error("ffprobe failed: " + run.err);
    std::vector<double> times;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) times.push_back(std::stod(line) * perSecond);
    }
    return times;
}

// A --copy always run refused: exit 2, the reason said, nothing left in its folder.
inline void expectRefusedByCopyAlways(const RunResult& run, const std::string& because, const ScratchFolder& folder)
{
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--copy always: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(because), std::string::npos) << run.err;
    EXPECT_TRUE(folder.listing().empty());
}

}  // namespace tubeoff::testing
