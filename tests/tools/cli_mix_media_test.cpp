// tubeoff mix on damaged and unusual clips, each made here by ffmpeg: what a clip's length
// is, which stream is its video, which names are files, and which declarations are
// beyond the limits. Every case either mixes the frames it should or exits with 2
// naming the clip and what is wrong, leaving nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "mix_clips.h"
#include "run_tool.h"

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;
const std::string kSize = "s=64x48:r=25";

void ffmpegIn(const ScratchFolder& folder, std::vector<std::string> args) { runFfmpeg(args, folder.path()); }

// ffmpeg writing to a pipe: the muxer cannot go back to fill in lengths and tags.
void ffmpegPiped(const ScratchFolder& folder, const std::string& args, const std::string& name)
{
    const RunResult run = runProgram(
        "/bin/sh", {"-c", std::string(TUBEOFF_FFMPEG_PATH) + " -v error -nostdin " + args + " pipe:1 > " + name},
        folder.path());
    if (run.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

// The first three quarters of a file's bytes.
void cutShort(const ScratchFolder& folder, const std::string& from, const std::string& to)
{
    std::vector<std::uint8_t> bytes = readBytes(folder.file(from));
    bytes.resize(bytes.size() * 3 / 4);
    writeBytes(folder.file(to), bytes);
    std::filesystem::remove(folder.file(from));
}

struct OddClip {
    const char* name;
    std::function<void(const ScratchFolder&)> make;  // into a folder that holds b.mkv
    std::vector<std::string> clips;
    int exitCode;
    std::vector<std::string> messageParts;  // each in stderr, when it fails
    std::size_t frames = 0;                 // in the output, when it succeeds
    std::string out = "out.mkv";            // lossless; other outputs take their defaults
};

TEST(MixOddClips, EachMixesItsFramesOrIsRefusedByName)
{
    // B: 2 s at 25 fps. With a 1 s transition, a 2 s A gives 25 + 50 frames.
    const OddClip cases[] = {
        {"a music file whose only picture is its cover",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize, "-frames:v", "1", "cover.png"});
             ffmpegIn(f, {"-f", "lavfi", "-i", "sine=d=3", "-i", "cover.png", "-map", "0", "-map", "1", "-c:v", "png",
                          "-disposition:v", "attached_pic", "music.flac"});
         },
         {"music.flac", "b.mkv"}, 2, {"music.flac", "only an attached picture"}},
        {"Matroska whose sound runs 2 s past its picture",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=2", "-f", "lavfi", "-i", "sine=d=4", "-c:v",
                          "ffv1", "-c:a", "pcm_s16le", "long-sound.mkv"});
         },
         {"long-sound.mkv", "b.mkv"}, 0, {}, 75},
        {"the same, streamed: no lengths or tags in the file",
         [](const ScratchFolder& f) {
             ffmpegPiped(f, "-f lavfi -i testsrc2=" + kSize + ":d=2 -f lavfi -i sine=d=4 -c:v ffv1 -c:a pcm_s16le -f matroska",
                         "long-sound.mkv");
         },
         {"long-sound.mkv", "b.mkv"}, 0, {}, 75},
        {"WebM streamed as a browser records it, no duration in its header",
         [](const ScratchFolder& f) {
             ffmpegPiped(f, "-f lavfi -i testsrc2=" + kSize + ":d=2 -c:v libvpx-vp9 -deadline realtime -f webm",
                         "live.webm");
         },
         {"live.webm", "b.mkv"}, 0, {}, 75},
        {"Matroska cut short, as A",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=5", "-c:v", "ffv1", "whole.mkv"});
             cutShort(f, "whole.mkv", "cut.mkv");
         },
         {"cut.mkv", "b.mkv"}, 2, {"cut.mkv", "cut short"}},
        {"Matroska cut short, as B",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=5", "-c:v", "ffv1", "whole.mkv"});
             cutShort(f, "whole.mkv", "cut.mkv");
         },
         {"b.mkv", "cut.mkv"}, 2, {"cut.mkv", "cut short"}},
        {"MP4 cut short",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=5", "-c:v", "libx264", "whole.mp4"});
             cutShort(f, "whole.mp4", "cut.mp4");
         },
         {"cut.mp4", "b.mkv"}, 2, {"cut.mp4"}},
        {"a FIFO, no writer", [](const ScratchFolder& f) { ASSERT_EQ(::mkfifo(f.file("pipe.mkv").c_str(), 0600), 0); },
         {"pipe.mkv", "b.mkv"}, 2, {"pipe.mkv", "not a regular file"}},
        {"a name that looks like a protocol",
         [](const ScratchFolder& f) { std::filesystem::copy_file(f.file("b.mkv"), f.file("10:30.mkv")); },
         {"10:30.mkv", "b.mkv"}, 0, {}, 75},
        {"a frame rate beyond 1000 fps",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc=s=16x16:r=2000:d=0.01", "-c:v", "ffv1", "fast.nut"});
         },
         {"fast.nut", "b.mkv"}, 2, {"fast.nut", "fps, beyond the 1000 fps"}},
        {"an RGB clip to WebM",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=2", "-c:v", "ffv1", "-pix_fmt", "bgr0", "rgb.mkv"});
         },
         {"rgb.mkv", "b.mkv"}, 0, {}, 75, "out.webm"},
        {"an RGB clip to MP4",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "testsrc2=" + kSize + ":d=2", "-c:v", "libvpx-vp9", "-pix_fmt", "gbrp",
                          "-deadline", "realtime", "rgb.webm"});
         },
         {"rgb.webm", "b.mkv"}, 0, {}, 75, "out.mp4"},
        {"a width beyond 16384",
         [](const ScratchFolder& f) {
             ffmpegIn(f, {"-f", "lavfi", "-i", "color=s=16400x16:d=0.04", "-c:v", "ffv1", "wide.mkv"});
         },
         {"wide.mkv", "b.mkv"}, 2, {"wide.mkv", "16400x16 pixels, beyond"}},
    };
    for (const OddClip& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        ffmpegIn(folder, {"-f", "lavfi", "-i", "mandelbrot=" + kSize, "-t", "2", "-c:v", "ffv1", "b.mkv"});
        c.make(folder);
        const std::vector<std::string> before = folder.listing();
        std::vector<std::string> args = {"mix"};
        args.insert(args.end(), c.clips.begin(), c.clips.end());
        // Every frame decoded and encoded, so that stderr holds nothing but complaints.
        std::vector<std::string> options = {"-o", c.out, "--quiet", "--duration", "1", "--copy", "never"};
        if (c.out == "out.mkv") {
            for (const char* o : {"--vcodec", "ffv1", "--pix-fmt", "bgr0", "--acodec", "pcm_s16le"}) options.emplace_back(o);
        }
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = runTubeoff(args, folder.path());
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != 0) {
            for (const std::string& part : c.messageParts) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
            EXPECT_EQ(folder.listing(), before);
            continue;
        }
        EXPECT_EQ(run.err, "");
        ScratchFolder decoded;
        EXPECT_EQ(decodeFrames(folder.file(c.out), kWidth, kHeight, decoded.path()).count(), c.frames);
        // The output decodes without a complaint, and a YUV output is never tagged RGB.
        const RunResult check = runProgram(TUBEOFF_FFMPEG_PATH, {"-v", "error", "-i", c.out, "-f", "null", "-"},
                                           folder.path());
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_EQ(check.err, "");
        const std::string tags = probe(c.out, "stream=pix_fmt,color_space", folder.path());
        if (tags.find("pix_fmt=yuv") != std::string::npos) {
            EXPECT_EQ(tags.find("color_space=gbr"), std::string::npos) << tags;
        }
    }
}

}  // namespace
}  // namespace tubeoff::testing
