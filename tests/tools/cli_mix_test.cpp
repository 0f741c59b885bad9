// tubeoff mix on clips made by ffmpeg: the transition frames against renderFrame byte for
// byte, the timing on the output's grid, clips of other sizes and rates, the sound
// across the transition, and bad input.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "mix_clips.h"
#include "run_tool.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing {
namespace {

// 66 pixels of 3 bytes do not fill a multiple of 4, so a row's bytes and its step in frame memory
// differ. Code that takes one for the other would show up as shifted rows; a width such as 64 (192
// bytes) would hide it.
constexpr std::int32_t kWidth = 66;  // rows of 198 bytes, padded to 200 in frame memory
constexpr std::int32_t kHeight = 50;
constexpr std::int32_t kQvgaWidth = 320;
constexpr std::int32_t kQvgaHeight = 240;
// The rate of a.mkv's sound, and so of the output's sound, which takes A's rate. The sound tests
// turn seconds into sample indexes with it, so it must agree with the r=8000 written out in
// makeClip.
constexpr int kRateA = 8000;
// These two must agree with the f= values of the sine sources in makeClip: toneLevel looks for A
// at 440 Hz and for B at 1000 Hz.
constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;
constexpr double kSineLevel = 0.125;  // ffmpeg's sine source

// Clips of 2 s at 25 fps unless named otherwise, lossless B,G,R, with PCM sound.
void makeClip(const std::string& name, const std::string& folder)
{
    // Taken from the same constants that decodeFrames gets later, so raw decoded bytes are cut
    // into frames at the right places.
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    // FFV1 loses nothing and bgr0 avoids a trip through YUV, so pictures can be compared byte for
    // byte after decoding.
    const std::vector<std::string> lossless = {"-c:v", "ffv1", "-pix_fmt", "bgr0"};
    std::vector<std::string> args;
    if (name == "a.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=2", "-f", "lavfi", "-i",
                "sine=f=440:r=8000:d=2", "-c:a", "pcm_s16le"};
    } else if (name == "b.mkv") {
        // The mandelbrot source has no end of its own, so -t 2 is what stops the clip. The sound
        // differs from A's in both rate and channels, which makes the mix resample it and bring it
        // down to mono.
        args = {"-f", "lavfi", "-i", "mandelbrot=s=" + size + ":r=25", "-f", "lavfi", "-i",
                "sine=f=1000:r=11025:d=2", "-ac", "2", "-t", "2", "-c:a", "pcm_s16le"};
    } else if (name == "square30.mkv") {
        // No sound input here: besides its other size and rate, this clip serves as the one
        // without sound.
        args = {"-f", "lavfi", "-i", "testsrc=s=40x40:r=30:d=2"};
    } else if (name == "vfr.mkv") {
        // 25 frames 0.08 s apart, then 25 frames 0.04 s apart.
        args = {"-f", "lavfi", "-i", "testsrc2=s=48x36:r=25:d=2", "-vf",
                "setpts='if(lt(N,25),2*N,25+N)/25/TB'", "-fps_mode", "vfr"};
    } else if (name == "tone.wav") {
        // Returns before the video codec options are added: the file is to hold sound alone, for
        // the case of an input with no video stream.
        runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=8000:d=1", name}, folder);
        return;
    } else if (name == "png.mkv") {
        // Each frame is stored as a whole PNG picture with its own signature, which damagedClip
        // counts to find a given frame. The early return keeps the ffv1 options from replacing the
        // PNG encoder.
        runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=32x24:r=25:d=2", "-c:v", "png", name}, folder);
        return;
    } else if (name == "qvga.mkv") {
        args = {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi", "-i", "sine=f=440:r=8000:d=2",
                "-c:a", "pcm_s16le"};
    } else if (name == "long.mkv") {
        // 20 s, against 2 s for the other clips, so that a mix of it is still under way when the
        // interrupt test sends its signal.
        args = {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=20"};
    } else {
        throw std::runtime_error("no such clip " + name);
    }
    // ffmpeg applies options to the next file named, so the codec options must stand after the
    // last input and before the output name.
    args.insert(args.end(), lossless.begin(), lossless.end());
    args.push_back(name);
    runFfmpeg(args, folder);
}

// The clips, made once per test program and shared by its tests.
const std::string& clip(const std::string& name) { return madeClip(name, makeClip); }

// png.mkv with its 26th frame's picture data damaged: decoding fails after the frame at 0.96 s.
std::vector<std::uint8_t> damagedClip()
{
    // A copy in memory is changed, never the clip on disk, which other tests share.
    std::vector<std::uint8_t> bytes = readBytes(clip("png.mkv"));
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G'};
    const std::vector<std::uint8_t> data = {'I', 'D', 'A', 'T'};
    auto at = bytes.begin();
    // The first pass searches from the start, later ones from one byte past the last match, or the
    // same signature would be found again. After 26 passes the iterator stands on frame index 25,
    // shown at 25/25 = 1.00 s, so the last good frame is the one at 0.96 s.
    for (int found = 0; found < 26 && at != bytes.end(); ++found) {
        at = std::search(found == 0 ? at : at + 1, bytes.end(), signature.begin(), signature.end());
    }
    at = std::search(at, bytes.end(), data.begin(), data.end());
    // Also catches a search that found nothing, where the distance to the end is 0, and keeps the
    // 40 bytes reached below inside the vector.
    if (bytes.end() - at < 40) throw std::runtime_error("png.mkv holds fewer frames than expected");
    // Starts 8 bytes after the chunk's name begins, so the name and the length before it stay
    // whole and the damage lies in the compressed data. XOR with a value other than 0 changes all
    // 32 bytes, whatever they held, and the file keeps its size, so the container around the
    // picture still reads well.
    for (auto byte = at + 8; byte < at + 40; ++byte) *byte ^= 0x5a;
    return bytes;
}

// Clip names go in as given, so callers pass clip(...) for a shared clip. With "-" as out the
// video goes to standard output. The case's own options come last.
std::vector<std::string> mixArgs(const std::string& a, const std::string& b, const std::string& out,
                                 std::vector<std::string> extra)
{
    // Every frame and sample encoded: these tests are about what the encoding makes.
    std::vector<std::string> args = {"mix", a, b, "-o", out, "--quiet", "--copy", "never"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Lossless output for the tests that compare pictures byte for byte or measure sound levels: PCM
// adds no coding loss and no encoder delay that would shift the samples.
const std::vector<std::string> kLossless = {"--vcodec", "ffv1", "--pix-fmt", "bgr0", "--acodec", "pcm_s16le"};

std::vector<std::string> lossless(std::vector<std::string> extra)
{
    extra.insert(extra.end(), kLossless.begin(), kLossless.end());
    return extra;
}

// Compares frameBytes() bytes, so expected must hold a whole frame of the same size and index must
// lie below frames.count(). The tests assert the counts before they loop.
bool sameFrame(const RawFrames& frames, std::size_t index, const std::uint8_t* expected)
{
    return std::memcmp(frames.frame(index), expected, frames.frameBytes()) == 0;
}

TEST(MixClips, TransitionFramesAreRenderFrameOnTheDecodedClipsAndTheRestPassesThrough)
{
    ScratchFolder work;
    const RunResult run = runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "out.mkv",
                                             lossless({"--duration", "1", "--jobs", "3"})),
                                     work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The summary is on standard output although mixArgs passes --quiet. With no --offset the
    // transition ends with A: 50 frames less 25 put its start at frame 25, which is 1 s.
    EXPECT_NE(run.out.find("transition from 0:01.000 to 0:02.000 (25 frames)"), std::string::npos) << run.out;

    ScratchFolder decodeA, decodeB, decodeOut;
    const RawFrames a = decodeFrames(clip("a.mkv"), kWidth, kHeight, decodeA.path());
    const RawFrames b = decodeFrames(clip("b.mkv"), kWidth, kHeight, decodeB.path());
    const RawFrames out = decodeFrames(work.file("out.mkv"), kWidth, kHeight, decodeOut.path());
    // Asserted, not just expected, because the loops below index frames by these counts.
    ASSERT_EQ(a.count(), 50u);
    ASSERT_EQ(b.count(), 50u);
    // A up to the offset (25 frames), 25 transition frames, then B from frame 25 on.
    const std::size_t offset = 25;
    const std::size_t n = 25;
    ASSERT_EQ(out.count(), offset + b.count());
    // 25 frames of A and B's 50 make 75, which is 3 s at 25 fps.
    EXPECT_EQ(probe("out.mkv", "format=duration", work.path(), "v:0"), "duration=3.000000\n");
    EXPECT_EQ(probe("out.mkv", "stream=width,height,r_frame_rate", work.path()),
              "width=66\nheight=50\nr_frame_rate=25/1\n");

    for (std::size_t i = 0; i < offset; ++i) EXPECT_TRUE(sameFrame(out, i, a.frame(i))) << "frame " << i;
    for (std::size_t k = 0; k < n; ++k) {
        // Divides by n - 1 so that the first transition frame has progress 0 and the last has
        // exactly 1: k = 12 gives 12/24 = 0.5 and k = 24 gives 1. The division is done in double
        // and narrowed once; a float that differed in its last bit could change a rendered byte.
        const float progress = static_cast<float>(static_cast<double>(k) / static_cast<double>(n - 1));
        // Both clips keep playing through the transition: at k = 3, A's frame 28 meets B's frame
        // 3.
        const std::vector<std::uint8_t> rendered = renderedPicture(a.frame(offset + k), b.frame(k), kWidth, kHeight, progress);
        EXPECT_TRUE(sameFrame(out, offset + k, rendered.data()))
            << "transition frame " << k << " at " << describeProgress(progress);
    }
    // The transition has used up B's frames 0 to 24, so output frame 50 must be B's frame 25, with
    // none repeated or skipped at the join.
    for (std::size_t i = offset + n; i < out.count(); ++i) {
        EXPECT_TRUE(sameFrame(out, i, b.frame(i - offset))) << "frame " << i;
    }
}

struct ShapeCase {
    const char* name;
    std::string a;
    std::string b;
    std::vector<std::string> extra;
    std::string shape;  // width, height and rate of the output
    // A function rather than a number, because the variable rate case must first probe its clip,
    // and the probe needs a folder to run in.
    std::function<std::size_t(const std::string& folder)> frames;
};

TEST(MixClips, OtherSizesAndRatesTakeAsSizeAndTheOutputRate)
{
    const ShapeCase cases[] = {
        // A 2 s at 25 fps, 1 s transition from 1 s: 25 + B's 2 s (50 frames).
        {"square B at 30 fps", "a.mkv", "square30.mkv", {"--duration", "1"},
         "width=66\nheight=50\nr_frame_rate=25/1\n", [](const std::string&) { return std::size_t{75}; }},
        // A 2 s at 20 fps is 40 frames; 1 s is 20: offset 20, then B's 2 s (40 frames).
        {"output rate given", "square30.mkv", "b.mkv", {"--duration", "1", "--fps", "20"},
         "width=40\nheight=40\nr_frame_rate=20/1\n", [](const std::string&) { return std::size_t{60}; }},
        // Times in FFmpeg's forms: 0.5 s from 1.2 s, 30 frames of A, then B's 50.
        {"times as a clock and with a unit", "a.mkv", "b.mkv", {"--duration", "500ms", "--offset", "0:01.2"},
         "width=66\nheight=50\nr_frame_rate=25/1\n", [](const std::string&) { return std::size_t{80}; }},
        // Variable frame rate B: 25 + its duration in frames at 25 fps.
        {"variable rate B", "a.mkv", "vfr.mkv", {"--frames", "25", "--fit", "stretch"},
         "width=66\nheight=50\nr_frame_rate=25/1\n",
         [](const std::string& folder) {
             // The probe answers in the form duration=VALUE, so the number begins one past the
             // equals sign.
             const std::string text = probe(clip("vfr.mkv"), "format=duration", folder);
             const double seconds = std::stod(text.substr(text.find('=') + 1));
             // Rounds to the nearest whole frame. A probed duration of 3.0 s gives 75 frames, and
             // with the 25 frames of A before the transition 100 in all.
             return static_cast<std::size_t>(25 + std::floor(seconds * 25 + 0.5));
         }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = runTubeoff(mixArgs(clip(c.a), clip(c.b), "out.mkv", lossless(c.extra)), work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(probe("out.mkv", "stream=width,height,r_frame_rate", work.path()), c.shape);
        const std::string shape = c.shape;
        // The size is read back out of the expected text: "width=" is 6 characters and "height="
        // 7, and stoi stops at the line end. Raw frames carry no size of their own, so
        // decodeFrames has to be told it.
        const std::int32_t width = std::stoi(shape.substr(6));
        const std::int32_t height = std::stoi(shape.substr(shape.find("height=") + 7));
        ScratchFolder decoded;
        const RawFrames out = decodeFrames(work.file("out.mkv"), width, height, decoded.path());
        EXPECT_EQ(out.count(), c.frames(work.path()));
    }
}

// No --fit is passed, so this also holds the default to pad. The scale is 50/40 = 1.25, which
// leaves (66 - 50) / 2 = 8 columns on either side. The frame looked at is the last one, long after
// the transition's frames 25 to 49, so it shows B alone.
TEST(MixClips, PadPutsASquareBBetweenBlackBars)
{
    ScratchFolder work;
    ASSERT_EQ(runTubeoff(mixArgs(clip("a.mkv"), clip("square30.mkv"), "out.mkv", lossless({"--duration", "1"})),
                         work.path())
                  .exitCode,
              0);
    ScratchFolder decoded;
    const RawFrames out = decodeFrames(work.file("out.mkv"), kWidth, kHeight, decoded.path());
    ASSERT_EQ(out.count(), 75u);
    // B's 40x40 picture becomes 50x50 in the middle: columns 0-7 and 58-65 are black.
    const std::uint8_t* last = out.frame(74);
    // The two flags start at opposite values: one lit pixel in the bars is enough to clear the
    // first, and one lit pixel in the picture's outermost columns is enough to set the second.
    bool barsBlack = true;
    bool pictureLit = false;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // Decoded frames are packed with no padding between rows, unlike frame memory: the
            // pixel at x = 8, y = 1 starts at byte (66 + 8) * 3 = 222.
            const std::uint8_t* pixel = last + (static_cast<std::size_t>(y) * kWidth + x) * 3;
            const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
            if (x < 8 || x >= 58) barsBlack = barsBlack && black;
            // Columns 8 and 57 are the first and last of the scaled picture. Without this check a
            // frame that is black throughout would pass as well.
            if (x == 8 || x == 57) pictureLit = pictureLit || !black;
        }
    }
    EXPECT_TRUE(barsBlack);
    EXPECT_TRUE(pictureLit);
}

// No --audio is passed, so the default, follow, is what is heard here.
TEST(MixClips, FollowedSoundIsAThenSilenceInTheDarkPauseThenB)
{
    ScratchFolder work;
    const RunResult run = runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "out.mkv", lossless({"--duration", "1"})),
                                     work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // B's stereo 11025 Hz sound is brought to A's mono 8000 Hz.
    EXPECT_EQ(probe("out.mkv", "stream=sample_rate,channels", work.path(), "a:0"), "sample_rate=8000\nchannels=1\n");
    const std::vector<float> sound = decodeSound(work.file("out.mkv"), work.path());
    // 3 s at 8000 Hz is 24000 samples, the same length as the picture's 75 frames.
    EXPECT_EQ(sound.size(), 3u * kRateA);
    // The transition runs from 1 s; progress 1 is reached at 1.96 s. The dark pause,
    // progress 0.275 to 0.725, lies from 1.264 s to 1.696 s.
    EXPECT_GT(toneLevel(sound, kRateA, kToneA, 0.2, 0.9), 0.8 * kSineLevel);
    EXPECT_LT(toneLevel(sound, kRateA, kToneB, 0.2, 0.9), 0.01);
    // Progress spans 24 frame steps, 0.96 s, so the pause begins at 1 + 0.275 * 0.96 = 1.264 s and
    // ends at 1 + 0.725 * 0.96 = 1.696 s. The window stays about 6 ms inside both ends, clear of
    // the fades.
    EXPECT_LT(loudness(sound, kRateA, 1.27, 1.69), 1e-3);
    // The window starts at 2.0 s, after progress has reached 1, where B is heard alone and at its
    // full level.
    EXPECT_GT(toneLevel(sound, kRateA, kToneB, 2.0, 2.9), 0.5 * kSineLevel);
    EXPECT_LT(toneLevel(sound, kRateA, kToneA, 2.0, 2.9), 0.01);
}

// Finds a click as the largest jump between neighbouring samples from one second mark to the
// other. A smooth tone's jumps are bounded by its pitch and level, so a cut stands out above them.
// Times are turned into indexes at kRateA, the window must lie inside the sound, and an empty
// window gives 0.
double largestStep(const std::vector<float>& sound, double from, double to)
{
    double largest = 0.0;
    for (auto n = static_cast<std::size_t>(from * kRateA); n + 1 < static_cast<std::size_t>(to * kRateA); ++n) {
        largest = std::max(largest, static_cast<double>(std::fabs(sound[n + 1] - sound[n])));
    }
    return largest;
}

TEST(MixClips, CrossfadedSoundHasNoCutAtTheTransitionsStartAndBothInTheMiddle)
{
    ScratchFolder work;
    const RunResult run = runTubeoff(
        mixArgs(clip("a.mkv"), clip("b.mkv"), "out.mkv", lossless({"--duration", "1", "--audio", "crossfade"})),
        work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<float> sound = decodeSound(work.file("out.mkv"), work.path());
    // From sample to sample A's tone moves at most by about a third of its level; B's
    // faster tone, cut in at full level, would move by twice that.
    const double steady = largestStep(sound, 0.2, 0.9);
    // A tone of f Hz moves by at most 2 * sin(pi * f / 8000) of its level per sample: 0.34 for A
    // and 0.77 for B. A quarter above A's own step leaves room for B fading in, while B cut in at
    // full level would take more than twice A's step.
    EXPECT_LT(largestStep(sound, 0.95, 1.05), 1.25 * steady);
    // Loudness over 0.1 s on either side of the transition's start must agree within 15 percent,
    // which a sudden drop of A or a sudden entry of B would break even without a click.
    const double before = loudness(sound, kRateA, 0.9, 1.0);
    const double after = loudness(sound, kRateA, 1.0, 1.1);
    EXPECT_NEAR(after / before, 1.0, 0.15);
    // Halfway both are there at about 0.71 of their level.
    EXPECT_GT(toneLevel(sound, kRateA, kToneA, 1.4, 1.56), 0.5 * kSineLevel);
    // Halfway is 1 + 0.96 / 2 = 1.48 s, the middle of this window. Both tones are asked for in the
    // same stretch, so one that merely follows the other does not pass.
    EXPECT_GT(toneLevel(sound, kRateA, kToneB, 1.4, 1.56), 0.3 * kSineLevel);
}

TEST(MixClips, AClipWithoutSoundIsSilenceAndWithNoneTheOutputHasNoSound)
{
    {
        SCOPED_TRACE("A with sound, B without");
        ScratchFolder work;
        const RunResult run = runTubeoff(
            mixArgs(clip("a.mkv"), clip("square30.mkv"), "out.mkv", lossless({"--duration", "1"})), work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<float> sound = decodeSound(work.file("out.mkv"), work.path());
        // Sound still runs to the end of the picture: the part where B is seen is filled with
        // silence, not left out.
        EXPECT_EQ(sound.size(), 3u * kRateA);
        EXPECT_GT(toneLevel(sound, kRateA, kToneA, 0.2, 0.9), 0.8 * kSineLevel);
        // From within the dark pause to just before the end: A has faded out, and B has nothing to
        // bring in.
        EXPECT_LT(loudness(sound, kRateA, 1.27, 2.99), 1e-3);
    }
    struct Silent {
        const char* name;
        const char* a;
        const char* b;
        std::vector<std::string> extra;
    };
    const Silent cases[] = {
        {"neither clip has sound", "square30.mkv", "vfr.mkv", {"--duration", "1"}},
        {"--audio none", "a.mkv", "b.mkv", {"--duration", "1", "--audio", "none"}},
    };
    for (const Silent& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = runTubeoff(mixArgs(clip(c.a), clip(c.b), "out.mkv", lossless(c.extra)), work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Asking for sound streams must give no answer at all. The next check, on the video
        // stream, shows that the probe itself worked, so the empty text means no sound stream and
        // not a file that could not be read.
        EXPECT_EQ(probe("out.mkv", "stream=codec_type", work.path(), "a"), "");
        EXPECT_EQ(probe("out.mkv", "stream=codec_type", work.path(), "v"), "codec_type=video\n");
        EXPECT_NE(run.out.find("no sound"), std::string::npos) << run.out;
    }
}

struct BadMix {
    const char* name;
    std::vector<std::string> args;          // run in a folder holding a.mkv, b.mkv and the case's files
    std::vector<std::string> messageParts;  // each must appear in stderr
    // Runs after a.mkv and b.mkv are in place and before the folder is listed, so the files it
    // makes count as having been there. The default does nothing, which lets a case that needs no
    // further files leave it out.
    std::function<void(const ScratchFolder&)> prepare = [](const ScratchFolder&) {};
};

TEST(MixClips, BadInputIsNamedExitsWith2AndLeavesNothing)
{
    const BadMix cases[] = {
        {"missing clip", {"mix", "nowhere.mkv", "b.mkv", "-o", "out.mp4"}, {"nowhere.mkv", "cannot open", "No such file"}},
        {"not a video file", {"mix", "a.mkv", "notes.txt", "-o", "out.mp4"}, {"notes.txt", "cannot open"},
         [](const ScratchFolder& f) { writeText(f.file("notes.txt"), "just words\n"); }},
        {"no video stream", {"mix", "tone.wav", "b.mkv", "-o", "out.mp4"}, {"tone.wav", "no video stream"},
         [](const ScratchFolder& f) { std::filesystem::copy_file(clip("tone.wav"), f.file("tone.wav")); }},
        {"clip shorter than the transition", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--duration", "3"},
         {"a.mkv", "shorter"}},
        {"offset outside A", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--offset", "2.5"}, {"--offset", "outside a.mkv"}},
        {"malformed time", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--offset", "1:75"},
         {"--offset", "'1:75' is not a time", "[-][HH:]MM:SS[.m...] or [-]S+[.m...][s|ms|us]"}},
        {"duration 0", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--duration", "0"}, {"--duration", "above 0"}},
        {"negative duration", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--duration", "-1"}, {"--duration", "above 0"}},
        {"unknown video encoder", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--vcodec", "nosuch"},
         {"--vcodec nosuch", "no such video encoder"}},
        {"unknown audio encoder", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--acodec", "nosuch"},
         {"--acodec nosuch", "no such audio encoder"}},
        {"unknown pixel format", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--pix-fmt", "nosuch"},
         {"--pix-fmt nosuch", "no such pixel format"}},
        {"pixel format the encoder refuses", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--pix-fmt", "rgb48le"},
         {"--pix-fmt rgb48le", "libx264 does not take it"}},
        {"one picture file for many frames", {"mix", "a.mkv", "b.mkv", "-o", "out.png"},
         {"out.png", "numbered sequence such as frames_%05d.png"}},
        {"preset the encoder lacks", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--preset", "slowest"},
         {"--preset slowest", "no such preset", "ultrafast", "veryslow"}},
        {"pixel format no one has", {"mix", "a.mkv", "b.mkv", "-o", "out.mp4", "--pix-fmt", "yuv421p"},
         {"--pix-fmt yuv421p", "libx264 takes", "yuv420p"}},
        {"video encoder no one has", {"mix", "a.mkv", "b.mkv", "-o", "out.webm", "--vcodec", "vp10"},
         {"--vcodec vp10", "webm container", "libvpx-vp9"}},
        {"constant quality where there is none", {"mix", "a.mkv", "b.mkv", "-o", "out.avi", "--crf", "20"},
         {"--crf", "mpeg4", "--vbitrate"}},
        {"extension no muxer knows", {"mix", "a.mkv", "b.mkv", "-o", "out.xyz"}, {"out.xyz", "no container"}},
        {"decode error inside a clip", {"mix", "bad.mkv", "png.mkv", "-o", "out.mkv", "--duration", "0.4"},
         {"bad.mkv", "cannot decode the video after its frame at 0:00.960"},
         [](const ScratchFolder& f) {
             // 0.4 s is 10 frames, so the transition would start at frame 40. The damaged frame 25
             // comes before that, among the frames passed through from A, and the mix has to fail
             // there with its output unfinished. The later look at the folder shows that nothing
             // of it stays behind.
             writeBytes(f.file("bad.mkv"), damagedClip());
             std::filesystem::copy_file(clip("png.mkv"), f.file("png.mkv"));
         }},
        {"output is clip A", {"mix", "a.mkv", "b.mkv", "-o", "./a.mkv"}, {"a.mkv", "same file"}},
        {"output is clip B", {"mix", "a.mkv", "b.mkv", "-o", "b.mkv"}, {"b.mkv", "same file"}},
        {"output folder missing", {"mix", "a.mkv", "b.mkv", "-o", "no/out.mp4"}, {"no/out.mp4", "cannot write"}},
        {"one clip", {"mix", "a.mkv", "-o", "out.mp4"}, {"two clips"}},
        {"no output", {"mix", "a.mkv", "b.mkv"}, {"-o OUT"}},
    };
    for (const BadMix& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // Copies, not the shared clips, because some cases name an input as the output, and a run
        // that got it wrong would spoil the clip for the tests after it.
        std::filesystem::copy_file(clip("a.mkv"), folder.file("a.mkv"));
        std::filesystem::copy_file(clip("b.mkv"), folder.file("b.mkv"));
        c.prepare(folder);
        const std::vector<std::string> before = folder.listing();
        // The listing shows which files are there; the bytes show that A itself was not written
        // to, which matters for the case where the output is ./a.mkv.
        const std::vector<std::uint8_t> clipA = readBytes(folder.file("a.mkv"));
        const RunResult run = runTubeoff(c.args, folder.path());
        EXPECT_EQ(run.exitCode, 2) << run.err;
        for (const std::string& part : c.messageParts) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(folder.listing(), before);
        // Compared inside EXPECT_TRUE so that a failure does not print the contents of a video
        // file.
        EXPECT_TRUE(readBytes(folder.file("a.mkv")) == clipA);
    }
}

// PSNR in dB of every frame of b against a, both decoded to R, G, B.
double psnr(const RawFrames& a, const RawFrames& b)
{
    // Both inputs should be of the same size and a must not be empty: the sum stops at the shorter
    // one but is divided by a's size, so frames lacking in b add no error. The caller checks the
    // frame count on its own for that reason.
    double squares = 0.0;
    for (std::size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i) {
        const double d = static_cast<double>(a.bytes[i]) - b.bytes[i];
        squares += d * d;
    }
    const double mean = squares / static_cast<double>(a.bytes.size());
    // Equal pictures have a mean of 0, which has no finite PSNR, so 99 stands for them. A tiny
    // difference can give more: one byte off by 1 among the 17,280,000 of 75 QVGA frames comes to
    // about 120 dB.
    return mean > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mean) : 99.0;
}

TEST(MixOutputs, EveryKindOfOutputHoldsTheMixNearTheLosslessOne)
{
    // The references: the mix without loss, in R, G, B and in 4:2:0 (what lossy outputs
    // hold: their loss is measured against it).
    ScratchFolder work;
    const std::vector<std::string> common = {"--duration", "1"};
    // Makes one reference mix in the given pixel format and returns it decoded to R, G, B. The
    // 4:2:0 one has thus lost the same colour detail as the lossy outputs, and what is left to
    // measure is the encoder's loss.
    const auto reference = [&](const std::string& name, const std::string& format) {
        std::vector<std::string> extra = common;
        // The list ends with --pix-fmt on purpose: the format pushed next becomes its value.
        for (const char* option : {"--vcodec", "ffv1", "--pix-fmt"}) extra.emplace_back(option);
        extra.push_back(format);
        // EXPECT and not ASSERT: ASSERT returns from its function without a value, which a lambda
        // that returns frames does not allow.
        EXPECT_EQ(runTubeoff(mixArgs(clip("qvga.mkv"), clip("qvga.mkv"), name, extra), work.path()).exitCode, 0);
        return decodeFrames(work.file(name), kQvgaWidth, kQvgaHeight, work.path());
    };
    const RawFrames rgb = reference("rgb.mkv", "bgr0");
    const RawFrames yuv = reference("yuv.mkv", "yuv420p");
    ASSERT_EQ(rgb.count(), 75u);
    const struct {
        const char* out;
        const char* codec;
        bool sound;
        // A reference, so the 17 MB of decoded frames are not copied for each case. It points at
        // rgb or yuv above, which must outlive the table.
        const RawFrames& against;
        // In dB, where higher is nearer: 36 allows a mean squared error of about 16, some 4 levels
        // out of 255.
        double leastPsnr;
    } cases[] = {
        // A fixed 200 kb/s (31 dB here) before; now constant quality, as x264's crf 18 gives.
        {"out.avi", "mpeg4", true, yuv, 36.0},
        {"out.ts", "h264", true, yuv, 36.0},
        {"out.flv", "h264", true, yuv, 36.0},
        // 256 colours.
        {"out.gif", "gif", false, rgb, 10.0},
        {"frames_%03d.png", "png", false, rgb, 99.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        ScratchFolder folder;
        const RunResult run = runTubeoff(mixArgs(clip("qvga.mkv"), clip("qvga.mkv"), c.out, common), folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Compares two truth values, so the note must appear when the format holds no sound and
        // must be absent when it does.
        EXPECT_EQ(run.out.find("note: no sound") != std::string::npos, !c.sound) << run.out;
        // The probe reads one file, so a numbered pattern is replaced by its first file, which
        // carries number 1. Further down the pattern itself goes to decodeFrames, which reads the
        // whole sequence.
        const std::string first = std::string(c.out) == "frames_%03d.png" ? "frames_001.png" : c.out;
        EXPECT_NE(probe(first, "stream=codec_name", folder.path()).find(std::string("codec_name=") + c.codec + "\n"),
                  std::string::npos);
        EXPECT_EQ(probe(first, "stream=codec_type", folder.path(), "a").empty(), !c.sound);
        ScratchFolder decoded;
        const RawFrames frames = decodeFrames(folder.file(c.out), kQvgaWidth, kQvgaHeight, decoded.path());
        EXPECT_EQ(frames.count(), 75u);
        EXPECT_GE(psnr(c.against, frames), c.leastPsnr);
    }
    // The numbered files were moved out of their temporary folder, which is gone.
    ScratchFolder folder;
    // %d without a width gives names with no leading zeros. Exactly 75 entries means one file per
    // frame and no temporary folder beside them.
    ASSERT_EQ(runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "f%d.bmp", common), folder.path()).exitCode, 0);
    const std::vector<std::string> listing = folder.listing();
    EXPECT_EQ(listing.size(), 75u);
    EXPECT_EQ(listing.front(), "f1.bmp");
}

TEST(MixOutputs, StandardOutputCarriesAContainerThatStreams)
{
    ScratchFolder work;
    const RunResult run =
        runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "-", lossless({"--duration", "1", "--format", "nut"})),
                   work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The summary goes to stderr, the video alone to stdout.
    EXPECT_NE(run.err.find("wrote -: 0:03.000, 75 frames"), std::string::npos) << run.err;
    // The captured output is written to a file byte for byte. Any text the program had mixed into
    // standard output would be in it too, in the middle of the container's data.
    writeBytes(work.file("streamed.nut"), std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
    ScratchFolder decoded;
    EXPECT_EQ(decodeFrames(work.file("streamed.nut"), kWidth, kHeight, decoded.path()).count(), 75u);

    const struct {
        const char* name;
        std::vector<std::string> extra;
        const char* part;
    } refused[] = {
        {"no container named", {}, "--format (matroska, webm, mpegts, nut)"},
        {"a container that must seek", {"--format", "mp4"}, "the mp4 container must go back"},
        {"no such container", {"--format", "nosuch"}, "--format nosuch: no such container"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> extra = c.extra;
        extra.insert(extra.end(), {"--duration", "1"});
        const RunResult bad = runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "-", extra), work.path());
        EXPECT_EQ(bad.exitCode, 2);
        // Bytes sent down a pipe cannot be taken back, so a refusal must come before the first one
        // is written.
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find(c.part), std::string::npos) << bad.err;
    }
}

TEST(PreviewVideo, StandardOutputCarriesAContainerThatStreams)
{
    ScratchFolder work;
    const RunResult run = runTubeoff({"preview", "--size", "32x24", "--frames", "6", "-o", "shots", "--video", "-",
                                      "--video-format", "matroska"},
                                     work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("; video -"), std::string::npos) << run.err;
    writeBytes(work.file("streamed.mkv"), std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
    ScratchFolder decoded;
    EXPECT_EQ(decodeFrames(work.file("streamed.mkv"), 32, 24, decoded.path()).count(), 6u);
    // The first list is spelled out as a vector because the loop takes its element type from it;
    // the plain braces after it are converted to that type. The cases are standard output with no
    // container named, with one that must seek, and a container named for a video that goes to a
    // file.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--video", "-"},
                                                  {"--video", "-", "--video-format", "mp4"},
                                                  {"--video", "x.webm", "--video-format", "nut"}}) {
        std::vector<std::string> args = {"preview", "--size", "32x24", "--frames", "2", "-o", "again"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult bad = runTubeoff(args, work.path());
        EXPECT_EQ(bad.exitCode, 2) << extra.back();
        EXPECT_NE(bad.err.find("--video-format"), std::string::npos) << bad.err;
        // The options are refused before any work starts, so not even the output folder has been
        // made.
        EXPECT_FALSE(std::filesystem::exists(work.file("again")));
    }
}

TEST(MixOutputs, ABitRateReplacesConstantQuality)
{
    ScratchFolder work;
    // Mixes with the given rate options and returns the video stream's bit rate in bits per
    // second. The runs all write the same out.mp4, which works because writing over is the
    // default, and sound is left out so that the file holds video alone.
    const auto rate = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--duration", "1", "--audio", "none"});
        const RunResult run = runTubeoff(mixArgs(clip("qvga.mkv"), clip("qvga.mkv"), "out.mp4", extra), work.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string text = probe("out.mp4", "stream=bit_rate", work.path());
        return std::stod(text.substr(text.find('=') + 1));
    };
    const double constantQuality = rate({});
    const double given = rate({"--vbitrate", "150k"});
    // Shows that the picture takes more than 400 kb/s when nothing limits it. Without this the low
    // rates below could come from an easy picture and not from the options.
    EXPECT_GT(constantQuality, 400000.0);
    // Accepts 90 to 210 kb/s: over just 3 s an encoder has little time to settle on its target.
    EXPECT_NEAR(given, 150000.0, 60000.0);
    const double capped = rate({"--maxrate", "200k", "--bufsize", "400k"});
    // A 400 kb buffer at 200 kb/s holds 2 s of video, much of this 3 s clip, so the average may
    // lie above 200 kb/s. The bound leaves room for that and still lies well under the unlimited
    // rate.
    EXPECT_LT(capped, 300000.0);
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--vbitrate", "1M", "--crf", "20"}, {"--maxrate", "1M"}}) {
        // Both option sets start with the option at issue, which is why extra[0] is what the
        // message must name.
        const RunResult run = runTubeoff(mixArgs(clip("a.mkv"), clip("b.mkv"), "x.mp4", extra), work.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(extra[0]), std::string::npos) << run.err;
    }
}

TEST(MixMessages, FfmpegSpeaksOnlyWhenAskedAndTyposAndVideosArePointedOnward)
{
    ScratchFolder folder;
    writeBytes(folder.file("bad.mkv"), damagedClip());
    std::filesystem::copy_file(clip("png.mkv"), folder.file("png.mkv"));
    // Counts line ends, so a message of one line gives 1 only if it is closed by a newline.
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // Written out instead of taken from mixArgs, which would add --quiet: this test is about what
    // an ordinary run prints.
    const std::vector<std::string> args = {"mix", "bad.mkv", "png.mkv", "-o", "out.mkv", "--duration", "0.4"};
    const RunResult quiet = runTubeoff(args, folder.path());
    EXPECT_EQ(quiet.exitCode, 2);
    EXPECT_EQ(lines(quiet.err), 1) << quiet.err;
    std::vector<std::string> verbose = args;
    verbose.push_back("-v");
    const RunResult loud = runTubeoff(verbose, folder.path());
    EXPECT_EQ(loud.exitCode, 2);
    EXPECT_GT(lines(loud.err), 1) << loud.err;

    // The damaged clip is still an input here, but the misspelt option has to be the thing
    // reported.
    const RunResult typo = runTubeoff({"mix", "bad.mkv", "png.mkv", "-o", "out.mkv", "--duraton", "1"}, folder.path());
    EXPECT_EQ(typo.exitCode, 2);
    EXPECT_NE(typo.err.find("did you mean --duration?"), std::string::npos) << typo.err;
    EXPECT_NE(typo.err.find("Try 'tubeoff mix --help'"), std::string::npos) << typo.err;
    // The hint must name the command that was typed, frame, and not always mix.
    const RunResult frameTypo = runTubeoff({"frame", "--progres", "0.5", "-o", "x.png"}, folder.path());
    EXPECT_NE(frameTypo.err.find("Try 'tubeoff frame --help'"), std::string::npos) << frameTypo.err;
    const RunResult video = runTubeoff({"preview", "png.mkv", "png.mkv", "-o", "preview"}, folder.path());
    EXPECT_EQ(video.exitCode, 2);
    EXPECT_NE(video.err.find("'tubeoff mix A B -o OUT' mixes clips"), std::string::npos) << video.err;
    // Looks at the folder after all the runs above, so it covers the failed decodes as well as the
    // mistyped command.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.mkv")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("preview")));
}

// -n keeps what is there and exits with 2; -y (the default) writes over it.
TEST(Overwrite, EveryCommandKeepsAnExistingOutputWithNoOverwrite)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string output;  // made before the run
        bool folder;
    } cases[] = {
        {"frame", {"frame", "--size", "8x6", "--progress", "0.5", "-o", "out.png"}, "out.png", false},
        {"preview", {"preview", "--size", "8x6", "--frames", "2", "--no-video", "-o", "shots"}, "shots", true},
        {"mix", mixArgs(clip("a.mkv"), clip("b.mkv"), "out.mkv", {"--duration", "1"}), "out.mkv", false},
        {"mix, numbered files", mixArgs(clip("a.mkv"), clip("b.mkv"), "f%02d.png", {"--duration", "1"}), "f01.png",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* flag : {"-n", "--no-overwrite", "-y"}) {
            SCOPED_TRACE(flag);
            ScratchFolder work;
            // For a command that writes a folder the file to keep lies inside it, as
            // shots/mine.txt; otherwise it is the output file itself.
            const std::string kept = work.file(c.folder ? c.output + "/mine.txt" : c.output);
            if (c.folder) std::filesystem::create_directory(work.file(c.output));
            writeText(kept, "mine\n");
            std::vector<std::string> args = c.args;
            args.push_back(flag);
            if (c.folder && std::string(flag) == "-y") args.push_back("--force");
            const RunResult run = runTubeoff(args, work.path());
            if (std::string(flag) == "-y") {
                EXPECT_EQ(run.exitCode, 0) << run.err;
                // The text put there before is 5 bytes long, so another size shows that the file
                // is no longer that one. For preview the first picture is looked at instead, since
                // mine.txt is not an output.
                EXPECT_NE(readBytes(work.file(c.folder ? c.output + "/frame-0000.png" : c.output)).size(), 5u);
                continue;
            }
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_NE(run.err.find("exists, and -n (--no-overwrite) keeps it"), std::string::npos) << run.err;
            const std::vector<std::string> left = work.listing();
            // A folder counts as two entries, itself and mine.txt. For numbered files f01.png
            // alone was there, and finding it must stop the whole run: an f02.png beside it would
            // make two.
            EXPECT_EQ(left.size(), c.folder ? 2u : 1u);
            const std::vector<std::uint8_t> bytes = readBytes(kept);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine\n");
        }
    }
}

// Starts the program itself instead of through runTubeoff, because the signal has to be sent while
// the run is going on and needs the child's process id.
TEST(MixClips, InterruptRemovesTheOutputAndExitsWith130)
{
    ScratchFolder folder;
    std::string program = TUBEOFF_CLI_PATH;
    std::vector<std::string> argStrings = {program, "mix", clip("long.mkv"), clip("long.mkv"), "-o",
                                           folder.file("out.mkv"), "--quiet", "--reference"};
    // execv wants pointers to writable characters with a null pointer at the end. They point into
    // argStrings, which must stay unchanged from here on. Both are built before the fork, so the
    // child has little left to do but start the program.
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sends its standard output to /dev/null and becomes the program. If that fails
        // it leaves through _exit, which skips the test program's own exit handling, and the
        // parent then sees a child that ended too early.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Once the run has started its output file, ask it to stop; a run that ends before
    // that has failed.
    int status = 0;
    // A first entry in the folder shows that writing has begun. waitpid with WNOHANG gives 0 while
    // the child runs; once it has ended the assertion stops the test, where the loop would
    // otherwise wait for a file that never comes.
    while (folder.listing().empty()) {
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "tubeoff mix ended before writing";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGINT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // True only if the program caught the signal and exited by itself; a process killed by SIGINT
    // has no exit status to read. 130 is the shell's convention, 128 plus signal number 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // The file seen by the loop above must be gone again, so an interrupted run leaves no
    // half-written video.
    EXPECT_TRUE(folder.listing().empty());
}

TEST(MixClips, HelpListsEveryOptionWithItsDefault)
{
    ScratchFolder folder;
    const RunResult run = runTubeoff({"mix", "--help"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"--duration SECONDS", "(default 2)", "--frames N", "--offset T", "--fit pad|crop|stretch",
                             "(default pad)", "--fps R", "--audio follow|crossfade|cut|none", "(default follow)",
                             "--vcodec", "--crf N", "(default 18", "--preset", "medium", "--pix-fmt", "yuv420p",
                             "--acodec", "--abitrate", "(default 192k)", "--jobs N", "--quiet", "-o, --output OUT",
                             "--duration times R rounded"}) {
        // EXPECT lets the loop go on, so one run reports all the missing parts by name.
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tubeoff::testing
