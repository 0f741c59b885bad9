// A sequence of four clips, three of them cut to a part and one a still picture, mixed in
// one pass to a lossless file: every output frame is checked against the clips' frames
// (ffmpeg's decoding) and the core's renderFrame at each of the three joins, and the
// sound against the sound rules at each join and the parts' in and out points.
#include <gtest/gtest.h>

#include <cstring>

#include "mix_clips.h"
#include "run_tool.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 48;
constexpr std::int32_t kHeight = 36;
constexpr int kRate = 8000;
constexpr double kLevel = 0.125;  // ffmpeg's sine source and the tones below

// Tone at `before` Hz up to `at` seconds, then at `after` Hz.
std::string toneSwitch(double before, double at, double after, double seconds)
{
    return "aevalsrc='0.125*sin(2*PI*if(lt(t," + std::to_string(at) + ")," + std::to_string(before) + "," +
           std::to_string(after) + ")*t)':s=" + std::to_string(kRate) + ":d=" + std::to_string(seconds);
}

std::vector<std::uint8_t> frameMemory(const std::uint8_t* picture)
{
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(rowStrideFor(kWidth)) * kHeight, 0);
    pictureToFrameMemory(picture, PictureFormat::Rgb, kWidth, kHeight, memory.data(), rowStrideFor(kWidth),
                         RowOrder::BottomUp);
    return memory;
}

std::vector<std::uint8_t> rendered(const std::uint8_t* a, const std::uint8_t* b, std::int64_t k, std::int64_t n)
{
    const std::vector<std::uint8_t> frameA = frameMemory(a);
    const std::vector<std::uint8_t> frameB = frameMemory(b);
    std::vector<std::uint8_t> out(frameA.size(), 0);
    renderFrame(makeWorkArea(out.data(), frameA.data(), frameB.data(), kWidth, 0, 0, kWidth, kHeight),
                static_cast<float>(static_cast<double>(k) / static_cast<double>(n - 1)));
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 3);
    frameMemoryToPicture(out.data(), rowStrideFor(kWidth), RowOrder::BottomUp, kWidth, kHeight, picture.data(),
                         PictureFormat::Rgb);
    return picture;
}

TEST(MixSequence, FourClipsTrimmedAndAStillFollowTheCoreAtEveryJoin)
{
    ScratchFolder work;
    const std::string size = "s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25";
    const std::vector<std::string> lossless = {"-c:v", "ffv1", "-pix_fmt", "bgr0", "-c:a", "pcm_s16le"};
    const auto make = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), lossless.begin(), lossless.end());
        args.push_back(name);
        runFfmpeg(args, work.path());
    };
    // Clip 1: 3 s, a 300 Hz tone that turns 440 Hz at its in point 0.48 s.
    make({"-f", "lavfi", "-i", "testsrc2=" + size + ":d=3", "-f", "lavfi", "-i", toneSwitch(300, 0.48, 440, 3)},
         "one.mkv");
    // Clip 2: 6 s, 1000 Hz turning 2000 Hz at its out point 4.8 s; its in point is far
    // enough in to be reached by seeking.
    make({"-f", "lavfi", "-i", "mandelbrot=" + size, "-f", "lavfi", "-i", toneSwitch(1000, 4.8, 2000, 6), "-t", "6"},
         "two.mkv");
    runFfmpeg({"-f", "lavfi", "-i", "smptebars=s=48x36", "-frames:v", "1", "still.png"}, work.path());
    // Clip 4: 3 s at 660 Hz.
    make({"-f", "lavfi", "-i", "testsrc=" + size + ":d=3", "-f", "lavfi", "-i",
          "sine=f=660:r=" + std::to_string(kRate) + ":d=3"},
         "four.mkv");

    // Clip 1 frames 12-61 (50), clip 2 frames 60-119 (60), the still 2.4 s (60), clip 4
    // from frame 5 to its end (70).
    const RunResult run = runTubeoff({"mix", "one.mkv", "two.mkv", "still.png", "four.mkv", "-o", "out.mkv", "--quiet",
                                      "--in", "1=0.48", "--out", "1=00:00:02.48", "--in", "2=2400ms", "--out", "2=4.8",
                                      "--in", "4=0.2s", "--duration", "1", "--still-duration", "2.4", "--vcodec", "ffv1",
                                      "--pix-fmt", "bgr0", "--acodec", "pcm_s16le", "--jobs", "3"},
                                     work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("transition from 0:01.000 to 0:02.000 (25 frames)\n"
                           "transition from 0:02.400 to 0:03.400 (25 frames)\n"
                           "transition from 0:03.800 to 0:04.800 (25 frames)\n"),
              std::string::npos)
        << run.out;

    ScratchFolder d1, d2, d3, d4, dOut;
    const RawFrames one = decodeFrames(work.file("one.mkv"), kWidth, kHeight, d1.path());
    const RawFrames two = decodeFrames(work.file("two.mkv"), kWidth, kHeight, d2.path());
    const RawFrames still = decodeFrames(work.file("still.png"), kWidth, kHeight, d3.path());
    const RawFrames four = decodeFrames(work.file("four.mkv"), kWidth, kHeight, d4.path());
    const RawFrames out = decodeFrames(work.file("out.mkv"), kWidth, kHeight, dOut.path());
    // 50 + 60 + 60 + 70 frames, three joins of 25 each shared.
    ASSERT_EQ(out.count(), 165u);
    ASSERT_EQ(one.count(), 75u);
    ASSERT_EQ(two.count(), 150u);
    ASSERT_EQ(still.count(), 1u);
    ASSERT_EQ(four.count(), 75u);

    // Each clip's part starts at 0, 25, 60 and 95 in the output.
    const auto clipFrame = [&](int clip, std::int64_t o) -> const std::uint8_t* {
        switch (clip) {
        case 0: return one.frame(static_cast<std::size_t>(12 + o));
        case 1: return two.frame(static_cast<std::size_t>(60 + o - 25));
        case 2: return still.frame(0);
        default: return four.frame(static_cast<std::size_t>(5 + o - 95));
        }
    };
    const std::int64_t starts[] = {0, 25, 60, 95};
    const std::int64_t ends[] = {50, 85, 120, 165};
    for (std::int64_t o = 0; o < 165; ++o) {
        int clip = 0;
        while (clip < 3 && o >= ends[clip]) ++clip;
        const bool joined = clip < 3 && o >= starts[clip + 1];
        const std::vector<std::uint8_t> expected =
            joined ? rendered(clipFrame(clip, o), clipFrame(clip + 1, o), o - starts[clip + 1], 25)
                   : std::vector<std::uint8_t>(clipFrame(clip, o), clipFrame(clip, o) + out.frameBytes());
        EXPECT_EQ(std::memcmp(out.frame(static_cast<std::size_t>(o)), expected.data(), out.frameBytes()), 0)
            << "frame " << o << (joined ? " in the join after clip " : " of clip ") << clip + 1;
    }

    // The sound: clip 1's (from its in point: 440 Hz, never 300), silence in each join's
    // dark pause, clip 2's up to its out point (1000 Hz, never 2000), none in the still,
    // clip 4's after the last join.
    const std::vector<float> sound = decodeSound(work.file("out.mkv"), work.path());
    EXPECT_EQ(sound.size(), 165u * kRate / 25);
    EXPECT_GT(toneLevel(sound, kRate, 440, 0.0, 0.9), 0.8 * kLevel);
    EXPECT_LT(toneLevel(sound, kRate, 300, 0.0, 0.9), 0.01);
    EXPECT_LT(loudness(sound, kRate, 1.27, 1.69), 1e-3);
    EXPECT_GT(toneLevel(sound, kRate, 1000, 2.0, 2.4), 0.8 * kLevel);
    EXPECT_LT(toneLevel(sound, kRate, 2000, 2.0, 3.4), 0.01);
    EXPECT_LT(loudness(sound, kRate, 2.67, 4.49), 1e-3);
    EXPECT_GT(toneLevel(sound, kRate, 660, 4.8, 6.6), 0.8 * kLevel);
}

// An in point 5 s into H.264 with B-frames and a key frame every 2 s: the seek lands on
// the key frame at 4 s, and B's frames after the transition are its decoded frames from
// the in point on, as ffmpeg decodes the whole file (a seek that landed on the key frame
// at 6 s would freeze them up to there).
TEST(MixSequence, AnInPointReachedBySeekingShowsTheFramesFromThere)
{
    ScratchFolder work;
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25:d=8",
               "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-bf", "3", "long.mp4"},
              work.path());
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25:d=2",
               "-c:v", "ffv1", "short.mkv"},
              work.path());
    const RunResult run = runTubeoff({"mix", "short.mkv", "long.mp4", "--in", "2=5", "--out", "2=7", "-o", "out.mkv",
                                      "--duration", "0.2", "--vcodec", "ffv1", "--pix-fmt", "yuv420p"},
                                     work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ScratchFolder d1, d2;
    const RawFrames out = decodeFrames(work.file("out.mkv"), kWidth, kHeight, d1.path());
    const RawFrames whole = decodeFrames(work.file("long.mp4"), kWidth, kHeight, d2.path());
    // 45 frames of A alone, 5 of the transition, then B's frames 130 to 174: those before
    // the key frame at 6 s (150) included.
    ASSERT_EQ(out.count(), 95u);
    ASSERT_EQ(whole.count(), 200u);
    for (std::size_t i = 50; i < 95; ++i) {
        EXPECT_EQ(std::memcmp(out.frame(i), whole.frame(125 + i - 45), out.frameBytes()), 0) << "frame " << i;
    }
}

}  // namespace
}  // namespace tubeoff::testing
