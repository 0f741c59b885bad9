// tubeoff mix --copy: H.264, HEVC and VP9 clips of one encoder's settings keep their own
// packets outside the groups of pictures around the transition; the encoded span between
// them decodes as part of the same stream. Clips that cannot be copied are encoded, and
// say so.
#include <gtest/gtest.h>

#include <sstream>

#include "mix_clips.h"
#include "run_tool.h"

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 96;
constexpr std::int32_t kHeight = 64;

const std::string& clip(const std::string& name);

// VP9 by libvpx-vp9, lossless, in two passes: the second hides alt-ref frames in
// superframes (a packet holding a hidden frame and the frame shown after it). vp9_a and
// vp9_b are 4:2:0 WebM with Opus; ..._444 4:4:4 (profile 1); .mkv and .mp4 the WebM's
// packets in those containers.
void makeVp9Clip(const std::string& name, const std::string& folder)
{
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::string extension = name.substr(name.rfind('.'));
    if (extension != ".webm") {
        runFfmpeg({"-i", clip(stem + ".webm"), "-c", "copy", name}, folder);
        return;
    }
    const bool b = stem.rfind("vp9_b", 0) == 0;
    // B: A's moving picture mirrored (a still one gets no alt-ref frames).
    const std::string picture = "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25:d=3" +
                                (b ? ",hflip" : "");
    const std::string format = stem.find("444") != std::string::npos ? "yuv444p" : "yuv420p";
    for (const std::string pass : {"1", "2"}) {
        std::vector<std::string> args = {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                         std::string("sine=f=") + (b ? "1000" : "440") + ":r=48000:d=3",
                                         "-c:v", "libvpx-vp9", "-lossless", "1", "-g", "25", "-pix_fmt", format,
                                         "-pass", pass, "-passlogfile", stem, "-c:a", "libopus"};
        if (pass == "1") {
            args.insert(args.end(), {"-f", "null", "-"});
        } else {
            args.push_back(name);
        }
        runFfmpeg(args, folder);
    }
}

// 3 s at 25 fps with a key frame every 25 frames, lossless 4:4:4 H.264 and AAC sound.
void makeClip(const std::string& name, const std::string& folder)
{
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::vector<std::string> picture = {"testsrc2=s=" + size};
    std::vector<std::string> video = {"-c:v", "libx264", "-qp", "0", "-g", "25", "-pix_fmt", "yuv444p"};
    std::string tone = "440";
    if (name == "b.mp4" || name == "b.mkv") {
        picture = {"testsrc=s=" + size};
        tone = "1000";
    } else if (name == "b_size.mp4") {
        picture = {"testsrc=s=80x64"};
    } else if (name == "b_codec.mp4") {
        picture = {"testsrc=s=" + size};
        video = {"-c:v", "mpeg4", "-g", "25"};
    } else if (name == "b_settings.mp4") {
        picture = {"testsrc=s=" + size};
        video = {"-c:v", "libx264", "-crf", "20", "-g", "25", "-pix_fmt", "yuv444p"};
    } else if (name == "a_bframes.mkv" || name == "b_bframes.mkv") {
        // x264's defaults: B-frames in a pyramid, so Matroska's demuxer has no decode time
        // for the first packets. At this size B's nearly still picture is held back one
        // frame at most, A's two.
        picture = {(name[0] == 'b' ? "testsrc" : "testsrc2") + std::string("=s=160x120")};
        video = {"-c:v", "libx264", "-crf", "18", "-g", "25", "-pix_fmt", "yuv420p"};
    } else if (name.rfind("hevc_", 0) == 0) {
        // x265's groups of pictures closed, a key frame every 25 frames.
        if (name.rfind("hevc_b", 0) == 0) picture = {"testsrc=s=" + size};
        video = {"-c:v", "libx265", "-x265-params", "log-level=error:keyint=25:min-keyint=25:open-gop=0", "-pix_fmt",
                 "yuv420p"};
    } else if (name.rfind("vp9_", 0) == 0) {
        makeVp9Clip(name, folder);
        return;
    } else if (name != "a.mp4" && name != "a.mkv") {
        throw std::runtime_error("no such clip " + name);
    }
    std::vector<std::string> args = {"-f", "lavfi", "-i", picture[0] + ":r=25:d=3", "-f", "lavfi", "-i",
                                     "sine=f=" + tone + ":r=48000:d=3", "-c:a", "aac"};
    args.insert(args.end(), video.begin(), video.end());
    args.push_back(name);
    runFfmpeg(args, folder);
}

const std::string& clip(const std::string& name) { return madeClip(name, makeClip); }

// The shown frames' times, as ffprobe reads them, in frames of 1/25 s.
std::vector<double> frameTimes(const std::string& file, const std::string& folder)
{
    return probedTimes(file, "v:0", "frame=pts_time", 25.0, folder);
}

RunResult mix(const std::string& b, const std::string& out, const std::string& folder,
              const std::vector<std::string>& extra, const std::string& a = "a.mp4")
{
    std::vector<std::string> args = {"mix", clip(a), clip(b), "-o", out, "--quiet", "--duration", "0.6",
                                     "--crf", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runTubeoff(args, folder, {std::string("LSAN_OPTIONS=suppressions=") + TUBEOFF_X265_LEAKS});
}

// A's 75 frames, the transition over its last 15 (output frames 60-74), then B from its
// frame 15: key frames at A's 0, 25, 50 and B's 0, 25, 50, so A's packets up to frame 50
// and B's from its frame 25 (output frame 85) are copied; 50-84 are encoded.
constexpr std::size_t kTotal = 135;
constexpr std::size_t kOffset = 60;
constexpr std::size_t kTransition = 15;
constexpr std::size_t kCopiedA = 50;
constexpr std::size_t kCopiedBFrom = 85;

struct CopiedMix {
    const char* name;
    std::string a;
    std::string b;
    std::string out;
    std::vector<std::string> options;
    // Which frames are checked beside the copied ones, which decode as the clips' own:
    // lossless 4:4:4 also the transition's, as rendered within a byte or two; lossless
    // 4:2:0 every frame outside the transition; High profile (no lossless x264) none.
    enum { kTransition, kPassingThrough, kCopied } exact;
};

TEST(MixCopy, MatchingClipsKeepTheirPacketsAndTheEncodedSpanJoinsThem)
{
    const CopiedMix cases[] = {
        {"H.264 in MP4", "a.mp4", "b.mp4", "out.mp4", {}, CopiedMix::kTransition},
        {"H.264 in Matroska", "a.mkv", "b.mkv", "out.mkv", {}, CopiedMix::kTransition},
        {"H.264 in M4V", "a.mp4", "b.mp4", "out.m4v", {}, CopiedMix::kTransition},
        {"H.264 with B-frames in Matroska", "a_bframes.mkv", "b_bframes.mkv", "out.mkv", {"--crf", "18"},
         CopiedMix::kCopied},
        {"H.264 with B-frames, Matroska clips into MP4", "a_bframes.mkv", "b_bframes.mkv", "out.mp4",
         {"--crf", "18"}, CopiedMix::kCopied},
        // The VP9 clips' sound is Opus, which is not copied: --copy always takes their video alone.
        {"VP9 4:4:4 in WebM", "vp9_a444.webm", "vp9_b444.webm", "out.webm", {"--audio", "none"},
         CopiedMix::kTransition},
        {"VP9 4:2:0 in WebM", "vp9_a.webm", "vp9_b.webm", "out.webm", {"--audio", "none"},
         CopiedMix::kPassingThrough},
        {"VP9 in Matroska", "vp9_a.mkv", "vp9_b.mkv", "out.mkv", {"--vcodec", "libvpx-vp9", "--audio", "none"},
         CopiedMix::kPassingThrough},
        {"VP9 in MP4", "vp9_a.mp4", "vp9_b.mp4", "out.mp4", {"--vcodec", "libvpx-vp9", "--audio", "none"},
         CopiedMix::kPassingThrough},
    };
    for (const CopiedMix& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& out = c.out;
        ScratchFolder work;
        std::vector<std::string> options = {"--copy", "always"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const RunResult run = mix(c.b, out, work.path(), options, c.a);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("copy: video 0:00.000 to 0:02.000 (50 frames): copied from clip 1"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("copy: video 0:02.000 to 0:03.400 (35 frames): encoded"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("copy: video 0:03.400 to 0:05.400 (50 frames): copied from clip 2"), std::string::npos)
            << run.err;
        EXPECT_EQ(decodeErrors(work.file(out), work.path()), "");

        const std::vector<std::string> packetsA = packetDigests(clip(c.a), work.path());
        const std::vector<std::string> packetsB = packetDigests(clip(c.b), work.path());
        const std::vector<std::string> packets = packetDigests(work.file(out), work.path());
        ASSERT_EQ(packets.size(), kTotal);
        for (std::size_t i = 0; i < kCopiedA; ++i) EXPECT_EQ(packets[i], packetsA[i]) << "packet " << i;
        for (std::size_t i = kCopiedBFrom; i < kTotal; ++i) {
            EXPECT_EQ(packets[i], packetsB[i - kOffset]) << "packet " << i;
        }

        // Every frame shown once, one frame apart, across both joins (Matroska and WebM
        // start the whole file later by the sound encoder's priming).
        const std::vector<double> times = frameTimes(work.file(out), work.path());
        ASSERT_EQ(times.size(), kTotal);
        for (std::size_t i = 0; i < kTotal; ++i) {
            EXPECT_NEAR(times[i] - times[0], static_cast<double>(i), 0.01) << "frame " << i;
        }

        // Lossless throughout: A's and B's frames as decoded, the transition as rendered
        // (its frames through 4:4:4 YUV and back, a byte or two off).
        const std::vector<std::string> framesA = frameDigests(clip(c.a), work.path());
        const std::vector<std::string> framesB = frameDigests(clip(c.b), work.path());
        const std::vector<std::string> frames = frameDigests(work.file(out), work.path());
        ASSERT_EQ(frames.size(), kTotal);
        const bool lossless = c.exact != CopiedMix::kCopied;
        for (std::size_t i = 0; i < (lossless ? kOffset : kCopiedA); ++i) {
            EXPECT_EQ(frames[i], framesA[i]) << "frame " << i;
        }
        for (std::size_t i = lossless ? kOffset + kTransition : kCopiedBFrom; i < kTotal; ++i) {
            EXPECT_EQ(frames[i], framesB[i - kOffset]) << "frame " << i;
        }
        if (c.exact != CopiedMix::kTransition) continue;
        ScratchFolder decodeA, decodeB, decodeOut;
        const RawFrames rgbA = decodeFrames(clip(c.a), kWidth, kHeight, decodeA.path());
        const RawFrames rgbB = decodeFrames(clip(c.b), kWidth, kHeight, decodeB.path());
        const RawFrames rgbOut = decodeFrames(work.file(out), kWidth, kHeight, decodeOut.path());
        for (std::size_t k = 0; k < kTransition; ++k) {
            const float progress = static_cast<float>(static_cast<double>(k) / static_cast<double>(kTransition - 1));
            const std::vector<std::uint8_t> rendered =
                renderedPicture(rgbA.frame(kOffset + k), rgbB.frame(k), kWidth, kHeight, progress);
            int largest = 0;
            for (std::size_t j = 0; j < rendered.size(); ++j) {
                largest = std::max(largest, std::abs(int{rendered[j]} - int{rgbOut.frame(kOffset + k)[j]}));
            }
            EXPECT_LE(largest, 3) << "transition frame " << k;
        }
    }
}

// The VP9 clips hide frames in superframes: more frames than packets once split.
TEST(MixCopy, TheVp9ClipsHoldHiddenFrames)
{
    ScratchFolder work;
    for (const char* name : {"vp9_a.webm", "vp9_b.webm"}) {
        const RunResult split = runProgram(TUBEOFF_FFMPEG_PATH,
                                           {"-v", "error", "-nostdin", "-i", clip(name), "-map", "0:v:0", "-c", "copy",
                                            "-bsf:v", "vp9_superframe_split", "-f", "framemd5", "-"},
                                           work.path());
        ASSERT_EQ(split.exitCode, 0) << split.err;
        std::size_t frames = 0;
        std::istringstream lines(split.out);
        for (std::string line; std::getline(lines, line);) frames += !line.empty() && line[0] != '#';
        EXPECT_GT(frames, packetDigests(clip(name), work.path()).size()) << name;
    }
}

// Matroska stores no decode times: the plan derives them from the display times, and an
// MP4 output of Matroska clips stores those.
TEST(MixCopy, MatchingHevcClipsKeepTheirPacketsWithTheirParameterSetsSentAgainAfterTheEncodedSpan)
{
    const CopiedMix cases[] = {
        {"MP4", "hevc_a.mp4", "hevc_b.mp4", "out.mp4", {}, CopiedMix::kCopied},
        {"Matroska", "hevc_a.mkv", "hevc_b.mkv", "out.mkv", {}, CopiedMix::kCopied},
        {"Matroska clips into MP4", "hevc_a.mkv", "hevc_b.mkv", "out.mp4", {}, CopiedMix::kCopied},
    };
    for (const CopiedMix& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = mix(c.b, c.out, work.path(), {"--copy", "always", "--vcodec", "libx265"}, c.a);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("copy: video 0:02.000 to 0:03.400 (35 frames): encoded"), std::string::npos) << run.err;
        EXPECT_EQ(decodeErrors(work.file(c.out), work.path()), "");
        if (c.out == "out.mp4") {
            EXPECT_EQ(probe(c.out, "stream=codec_tag_string", work.path()), "codec_tag_string=hev1\n");
        }
        const std::vector<std::string> packetsA = packetDigests(clip(c.a), work.path());
        const std::vector<std::string> packetsB = packetDigests(clip(c.b), work.path());
        const std::vector<std::string> packets = packetDigests(work.file(c.out), work.path());
        ASSERT_EQ(packets.size(), kTotal);
        for (std::size_t i = 0; i < kCopiedA; ++i) EXPECT_EQ(packets[i], packetsA[i]) << "packet " << i;
        // B's first copied packet carries B's parameter sets before its own units.
        EXPECT_NE(packets[kCopiedBFrom], packetsB[kCopiedBFrom - kOffset]);
        for (std::size_t i = kCopiedBFrom + 1; i < kTotal; ++i) {
            EXPECT_EQ(packets[i], packetsB[i - kOffset]) << "packet " << i;
        }
        const std::vector<double> times = frameTimes(work.file(c.out), work.path());
        ASSERT_EQ(times.size(), kTotal);
        for (std::size_t i = 0; i < kTotal; ++i) EXPECT_NEAR(times[i] - times[0], static_cast<double>(i), 0.01) << i;
        const std::vector<std::string> framesA = frameDigests(clip(c.a), work.path());
        const std::vector<std::string> framesB = frameDigests(clip(c.b), work.path());
        const std::vector<std::string> frames = frameDigests(work.file(c.out), work.path());
        ASSERT_EQ(frames.size(), kTotal);
        for (std::size_t i = 0; i < kCopiedA; ++i) EXPECT_EQ(frames[i], framesA[i]) << "frame " << i;
        for (std::size_t i = kCopiedBFrom; i < kTotal; ++i) {
            EXPECT_EQ(frames[i], framesB[i - kOffset]) << "frame " << i;
        }
    }
}

struct Fallback {
    const char* name;
    std::string b;
    std::string because;  // in the note on clip 2
    std::string a = "a.mp4";
    std::string out = "out.mp4";
};

TEST(MixCopy, ClipsThatCannotBeCopiedAreEncodedAndSaySoOrAreRefusedWithAlways)
{
    const Fallback cases[] = {
        {"another size", "b_size.mp4", "clip 2 (" + clip("b_size.mp4") + ") is not copied: its size 80x64"},
        {"another codec", "b_codec.mp4", "is not copied: its video is mpeg4, the output's h264"},
        {"other encoder settings (profile and parameter sets)", "b_settings.mp4",
         "is not copied: its parameter sets are not the first clip's"},
        {"VP9 of another profile (4:4:4)", "vp9_b444.webm", "is not copied: its pixel format is not the output's",
         "vp9_a.webm", "out.webm"},
    };
    for (const Fallback& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = mix(c.b, c.out, work.path(), {"--copy", "auto"}, c.a);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.because), std::string::npos) << run.err;
        // A's packets copied, the rest encoded.
        EXPECT_NE(run.err.find("copy: video 0:02.000 to 0:05.400 (85 frames): encoded"), std::string::npos) << run.err;
        EXPECT_EQ(decodeErrors(work.file(c.out), work.path()), "");
        EXPECT_EQ(frameDigests(work.file(c.out), work.path()).size(), kTotal);

        ScratchFolder refused;
        expectRefusedByCopyAlways(mix(c.b, c.out, refused.path(), {"--copy", "always"}, c.a), c.because, refused);
    }
}

}  // namespace
}  // namespace tubeoff::testing
