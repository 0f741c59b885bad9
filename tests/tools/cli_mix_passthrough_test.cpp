// tubeoff mix leaves the clips alone outside the transition: their frames reach a
// lossless output as decoded, in their own pixel format; colours follow each clip's tags;
// rotated phone clips come out upright as ffmpeg shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "mix_clips.h"
#include "run_tool.h"

namespace tubeoff::testing {
namespace {

// Clips of 1.2 s at 25 fps (30 frames); the mixes take 0.4 s (10 frames) at A's end, so
// output frames 0-19 are A's, 20-29 the transition and 30-49 B's frames 10-29.
constexpr std::size_t kOffset = 20;
constexpr std::size_t kTransition = 10;
constexpr std::size_t kClipFrames = 30;
// Every frame decoded and encoded: the pass-through frames are the encoder's.
const std::vector<std::string> kShortMix = {"--duration", "0.4", "--quiet", "--copy", "never"};

// The display matrix of an mp4's first track set to a rotation, as phones write it: the
// track's 3x3 matrix in the tkhd box (a, b, u, c, d, v, x, y, w; 16.16 and 2.30 fixed point).
void setTrackMatrix(const std::string& file, const std::vector<std::int32_t>& matrix)
{
    std::vector<std::uint8_t> bytes = readBytes(file);
    const std::string tag = "tkhd";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    if (at == bytes.end()) throw std::runtime_error(file + " has no tkhd box");
    constexpr std::ptrdiff_t kMatrixFromTag = 44;  // version 0: after flags, times, ids, layer, volume
    auto out = at + kMatrixFromTag;
    for (const std::int32_t value : matrix) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<std::uint8_t>(bits >> shift);
    }
    writeBytes(file, bytes);
}

constexpr std::int32_t kOne = 1 << 16;
constexpr std::int32_t kW = 1 << 30;

void makeClip(const std::string& name, const std::string& folder)
{
    const std::string seconds = ":r=25:d=1.2";
    const std::vector<std::string> ffv1 = {"-c:v", "ffv1"};
    std::vector<std::string> args;
    std::vector<std::int32_t> matrix;
    if (name == "hd.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=1280x720" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    } else if (name == "hd_b.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc=s=1280x720" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    } else if (name == "sd_b.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc=s=640x360" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    } else if (name == "deep.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=96x64" + seconds, "-pix_fmt", "yuv422p10le", "-c:v", "ffv1"};
    } else if (name == "deep_b.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc=s=96x64" + seconds, "-pix_fmt", "yuv422p10le", "-c:v", "ffv1"};
    } else if (name == "x264.mp4") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=320x240" + seconds, "-pix_fmt", "yuv420p", "-c:v", "libx264"};
    } else if (name == "x264_b.mp4") {
        args = {"-f", "lavfi", "-i", "testsrc=s=320x240" + seconds, "-pix_fmt", "yuv420p", "-c:v", "libx264"};
    } else if (name == "bars.mkv") {
        // Untagged: ffmpeg made its YUV with its default matrix.
        args = {"-f", "lavfi", "-i", "smptehdbars=s=1280x720" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    } else if (name == "bars709.mkv") {
        args = {"-f", "lavfi", "-i", "smptehdbars=s=1280x720" + seconds, "-vf",
                "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
                "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-c:v", "ffv1"};
    } else if (name == "portrait_b.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc=s=48x64" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    } else if (name == "turned_tag.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=64x48" + seconds, "-pix_fmt", "yuv420p", "-c:v", "ffv1",
                "-metadata:s:v:0", "ROTATE=90"};
    } else if (name == "phone_m90.mp4") {
        matrix = {0, kOne, 0, -kOne, 0, 0, 0, 0, kW};  // rotation -90: shown turned clockwise
    } else if (name == "phone_p90.mp4") {
        matrix = {0, -kOne, 0, kOne, 0, 0, 0, 0, kW};
    } else if (name == "phone_180.mp4") {
        matrix = {-kOne, 0, 0, 0, -kOne, 0, 0, 0, kW};
    } else {
        throw std::runtime_error("no such clip " + name);
    }
    if (!matrix.empty()) {
        args = {"-f", "lavfi", "-i", "testsrc2=s=64x48" + seconds, "-pix_fmt", "yuv420p", "-c:v", "libx264"};
    }
    args.push_back(name);
    runFfmpeg(args, folder);
    if (!matrix.empty()) setTrackMatrix(folder + "/" + name, matrix);
}

const std::string& clip(const std::string& name) { return madeClip(name, makeClip); }

RunResult mix(const std::string& a, const std::string& b, const std::string& out, const std::string& folder,
              const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"mix", a, b, "-o", out};
    args.insert(args.end(), kShortMix.begin(), kShortMix.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return runTubeoff(args, folder);
}

// Output frames 0-19 against A's frames and 30-49 against B's 10-29; reports the first
// that differs.
void expectPassThrough(const std::vector<std::string>& out, const std::vector<std::string>& a,
                       const std::vector<std::string>* b)
{
    ASSERT_EQ(a.size(), kClipFrames);
    ASSERT_EQ(out.size(), kOffset + kClipFrames);
    for (std::size_t i = 0; i < kOffset; ++i) ASSERT_EQ(out[i], a[i]) << "first differing frame: A's frame " << i;
    if (!b) return;
    ASSERT_EQ(b->size(), kClipFrames);
    for (std::size_t i = kOffset + kTransition; i < out.size(); ++i) {
        ASSERT_EQ(out[i], (*b)[i - kOffset]) << "first differing frame: output frame " << i << ", B's frame "
                                             << i - kOffset;
    }
}

struct IdentityCase {
    const char* name;
    std::string a;
    std::string b;
    std::string out;
    std::vector<std::string> extra;
    bool compareB;  // B has the output's size and format
};

TEST(MixPassThrough, FramesOutsideTheTransitionReachALosslessOutputAsDecoded)
{
    const IdentityCase cases[] = {
        {"untagged HD clips, ffv1", "hd.mkv", "hd_b.mkv", "out.mkv", {"--vcodec", "ffv1"}, true},
        {"10-bit 4:2:2 clips keep their format, ffv1", "deep.mkv", "deep_b.mkv", "out.mkv", {"--vcodec", "ffv1"},
         true},
        {"x264 CRF 0 in the clip's own pixel format", "x264.mp4", "x264_b.mp4", "out.mp4",
         {"--vcodec", "libx264", "--crf", "0"}, true},
        {"B of another size leaves A's frames alone", "hd.mkv", "sd_b.mkv", "out.mkv", {"--vcodec", "ffv1"}, false},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = mix(clip(c.a), clip(c.b), c.out, work.path(), c.extra);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(probe(c.out, "stream=pix_fmt", work.path()), probe(clip(c.a), "stream=pix_fmt", work.path()));
        const std::vector<std::string> a = frameDigests(clip(c.a), work.path());
        const std::vector<std::string> b = frameDigests(clip(c.b), work.path());
        expectPassThrough(frameDigests(work.file(c.out), work.path()), a, c.compareB ? &b : nullptr);
    }
}

TEST(MixPassThrough, BOfAnotherSizeIsScaledInOneStepAsFfmpegScalesIt)
{
    ScratchFolder work;
    const RunResult run = mix(clip("hd.mkv"), clip("sd_b.mkv"), "out.mkv", work.path(), {"--vcodec", "ffv1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> scaled = frameDigests(clip("sd_b.mkv"), work.path(), {}, "scale=1280:720:flags=bicubic+accurate_rnd");
    const std::vector<std::string> a = frameDigests(clip("hd.mkv"), work.path());
    expectPassThrough(frameDigests(work.file("out.mkv"), work.path()), a, &scaled);
}

// Frames of file decoded by ffmpeg to R,G,B as it reads the file's tags.
RawFrames rgbFrames(const std::string& file)
{
    ScratchFolder decoded;
    return decodeFrames(file, 1280, 720, decoded.path());
}

// The mean difference of the bytes of frame i of x and frame j of y.
double meanDifference(const RawFrames& x, std::size_t i, const RawFrames& y, std::size_t j)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < x.frameBytes(); ++k) sum += std::abs(int{x.frame(i)[k]} - int{y.frame(j)[k]});
    return sum / static_cast<double>(x.frameBytes());
}

TEST(MixColours, EachClipIsReadWithItsOwnTagsAndTheOutputTellsWhatItHolds)
{
    // A untagged, read as FFmpeg reads it (BT.601, limited range); B tagged BT.709.
    ScratchFolder work;
    const RunResult run = mix(clip("bars.mkv"), clip("bars709.mkv"), "out.mkv", work.path(), {"--vcodec", "ffv1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(probe("out.mkv", "stream=color_space,color_range", work.path()),
              "color_range=tv\ncolor_space=smpte170m\n");
    const RawFrames a = rgbFrames(clip("bars.mkv"));
    const RawFrames b = rgbFrames(clip("bars709.mkv"));
    const RawFrames out = rgbFrames(work.file("out.mkv"));
    ASSERT_EQ(out.count(), kOffset + kClipFrames);
    // The transition's first frame is A and its last B, through R,G,B and back; B's
    // frames after it are brought to the output's matrix. A's bars lie partly outside
    // what R,G,B holds under BT.601 and lose there; either clip read with the other's
    // matrix would be off by 3.7 on average.
    EXPECT_LT(meanDifference(out, kOffset, a, kOffset), 1.5);
    EXPECT_LT(meanDifference(out, kOffset + kTransition - 1, b, kTransition - 1), 1.0);
    for (std::size_t i = kOffset + kTransition; i < out.count(); i += 7) {
        EXPECT_LT(meanDifference(out, i, b, i - kOffset), 1.0) << "output frame " << i;
    }
}

struct TurnCase {
    const char* name;
    std::string a;
    std::vector<std::string> extra;
    std::string size;                        // of the output
    std::vector<std::string> ffmpegOptions;  // ffmpeg's decode that A's frames must equal
    std::string ffmpegFilters;
};

TEST(MixRotation, RotatedClipsComeOutUprightAsFfmpegShowsThem)
{
    const TurnCase cases[] = {
        {"portrait phone clip (display matrix -90)", "phone_m90.mp4", {}, "width=48\nheight=64\n", {}, ""},
        {"display matrix +90", "phone_p90.mp4", {}, "width=48\nheight=64\n", {}, ""},
        {"display matrix 180", "phone_180.mp4", {}, "width=64\nheight=48\n", {}, ""},
        {"rotate tag 90", "turned_tag.mkv", {}, "width=48\nheight=64\n", {}, "transpose=clock"},
        {"--no-autorotate keeps the stored orientation", "phone_m90.mp4", {"--no-autorotate"},
         "width=64\nheight=48\n", {"-noautorotate"}, ""},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        std::vector<std::string> extra = {"--vcodec", "ffv1"};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        const RunResult run = mix(clip(c.a), clip("portrait_b.mkv"), "out.mkv", work.path(), extra);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(probe("out.mkv", "stream=width,height", work.path()), c.size);
        EXPECT_EQ(probe("out.mkv", "stream_side_data", work.path()), "");
        const std::vector<std::string> a = frameDigests(clip(c.a), work.path(), c.ffmpegOptions, c.ffmpegFilters);
        expectPassThrough(frameDigests(work.file("out.mkv"), work.path()), a, nullptr);
    }
}

}  // namespace
}  // namespace tubeoff::testing
