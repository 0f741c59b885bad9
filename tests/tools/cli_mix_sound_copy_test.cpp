// tubeoff mix --copy and sound: each clip's AAC packets heard from it alone go into the
// output as they are; the sound around the transition is mixed and encoded again, and
// joins them without a gap or a click. Sound that cannot be copied is encoded, and says so.
#include <gtest/gtest.h>

#include <sstream>

#include "mix_clips.h"
#include "run_tool.h"

namespace tubeoff::testing {
namespace {

constexpr int kRate = 48000;
constexpr int kFrame = 1024;  // samples per AAC frame

// 3 s at 25 fps, a key frame every 25 frames, and a sine tone: 440 Hz in A, 1000 Hz in B.
void makeClip(const std::string& name, const std::string& folder)
{
    const bool b = name.rfind("tone_b", 0) == 0;
    std::string sine = std::string("sine=f=") + (b ? "1000" : "440") + ":r=48000:d=3";
    std::vector<std::string> sound = {"-c:a", "aac"};
    if (name == "tone_b_44k.mp4") sine = "sine=f=1000:r=44100:d=3";
    if (name == "tone_b_stereo.mp4") sound = {"-c:a", "aac", "-ac", "2"};
    if (name == "tone_b_mp3.mp4") sound = {"-c:a", "libmp3lame"};
    std::vector<std::string> args = {"-f", "lavfi", "-i", std::string(b ? "testsrc" : "testsrc2") + "=s=96x64:r=25:d=3"};
    if (name == "tone_b_silent.mp4") {
        sound = {"-an"};
    } else {
        args.insert(args.end(), {"-f", "lavfi", "-i", sine});
    }
    args.insert(args.end(), sound.begin(), sound.end());
    // No B-frames: Matroska keeps no decode times, and video copy needs them then.
    args.insert(args.end(), {"-c:v", "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", name});
    runFfmpeg(args, folder);
}

const std::string& clip(const std::string& name) { return madeClip(name, makeClip); }

RunResult mix(const std::string& a, const std::string& b, const std::string& out, const std::string& folder,
              const std::string& copy)
{
    return runTubeoff({"mix", clip(a), clip(b), "-o", out, "--quiet", "--duration", "0.6", "--copy", copy}, folder);
}

// The largest difference of out's samples [from, to) from ref's, ref's index offset
// samples before out's.
float largestDifference(const std::vector<float>& out, const std::vector<float>& ref, std::int64_t from,
                        std::int64_t to, std::int64_t offset)
{
    float largest = 0.0f;
    for (std::int64_t i = from; i < to; ++i) {
        const auto o = static_cast<std::size_t>(i);
        const auto r = static_cast<std::size_t>(i - offset);
        if (o >= out.size() || r >= ref.size()) return 1.0f;
        largest = std::max(largest, std::abs(out[o] - ref[r]));
    }
    return largest;
}

// The mix takes 0.6 s (15 frames) at A's end: the transition's sound runs from output
// frame 60 (sample 115200) to 75 (144000). A's packets sit on the output's frames as they
// are: A's first 112 (to 113664, the last one's frame overlapping the next up to 115200)
// are copied. B's sound starts at 115200, 112.5 frames in: it moves by half a frame onto
// the output's frames, so its packet heard first after 144000 starts at 144384, the
// output's packet 142. Matroska stamps in milliseconds: each clip's first packet lies
// 21 ms (1008 samples) before its picture, not 1024, so A moves 16 samples earlier and
// B 496 samples later instead.
struct CopiedCase {
    const char* container;
    std::string shiftNoteA;
    std::string shiftNote;      // B's span's end and how far its sound moved
    std::size_t firstCopiedB;   // B's packet at the output's packet 142; B's later ones follow it to B's last
    std::int64_t offsetB;       // B's decoded sample i sounds as the output's decoded sample i + offsetB
    std::int64_t decodedLead;   // the output's decoded samples before its time 0 (the first frame's priming)
};
constexpr std::size_t kCopiedA = 112;
constexpr std::size_t kFirstCopiedOut = 142;
constexpr std::int64_t kSeamA = 113664;
constexpr std::int64_t kSeamB = 144384;
constexpr std::int64_t kTransitionFrom = 115200;
constexpr std::int64_t kTransitionTo = 144000;
constexpr float kSeamTolerance = 0.01f;  // of a tone of amplitude 1/8; a seam's missing overlap leaves 0.07-0.14

TEST(MixSoundCopy, AacPacketsOutsideTheTransitionAreCopiedAndTheEncodedSpanJoinsThemWithoutAClick)
{
    const CopiedCase cases[] = {
        {"mp4", "", "0:05.397 (10.7 ms earlier than its picture, on the AAC frames): copied from clip 2", 30, 115200 - 512, 0},
        {"mkv", " (0.3 ms earlier than its picture, on the AAC frames)", "0:05.419 (10.3 ms later than its picture, on the AAC frames): copied from clip 2", 29, 115712, kFrame},
    };
    for (const CopiedCase& c : cases) {
        SCOPED_TRACE(c.container);
        const std::string a = std::string("tone_a.") + c.container;
        const std::string b = std::string("tone_b.") + c.container;
        const std::string out = std::string("out.") + c.container;
        ScratchFolder work;
        const RunResult run = mix(a, b, out, work.path(), "always");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("copy: sound 0:00.000 to 0:02.368" + c.shiftNoteA + ": copied from clip 1"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("copy: sound 0:02.368 to 0:03.008: encoded"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("copy: sound 0:03.008 to " + c.shiftNote), std::string::npos) << run.err;
        EXPECT_EQ(decodeErrors(work.file(out), work.path()), "");

        const std::vector<std::string> packetsA = packetDigests(clip(a), work.path(), "0:a:0");
        const std::vector<std::string> packetsB = packetDigests(clip(b), work.path(), "0:a:0");
        const std::vector<std::string> packets = packetDigests(work.file(out), work.path(), "0:a:0");
        ASSERT_GE(packets.size(), kFirstCopiedOut + 100);
        for (std::size_t i = 0; i < kCopiedA; ++i) EXPECT_EQ(packets[i], packetsA[i]) << "packet " << i;
        for (std::size_t i = kFirstCopiedOut; i < packets.size() && i - kFirstCopiedOut + c.firstCopiedB < packetsB.size(); ++i) {
            EXPECT_EQ(packets[i], packetsB[i - kFirstCopiedOut + c.firstCopiedB])
                << "packet " << i;
        }

        // One frame apart throughout (Matroska rounds its stamps to milliseconds).
        const std::vector<double> times = probedTimes(work.file(out), "a:0", "packet=pts_time", kRate, work.path());
        ASSERT_EQ(times.size(), packets.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[0], static_cast<double>(i * kFrame), kRate / 1000.0) << "packet " << i;
        }

        // As many samples as the mix encoded throughout, and at each seam the sound of
        // the clip heard there.
        ScratchFolder never;
        const RunResult encoded = mix(a, b, out, never.path(), "never");
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
        const std::vector<float> sound = decodeSound(work.file(out), work.path());
        EXPECT_EQ(sound.size(), decodeSound(never.file(out), never.path()).size());
        const std::vector<float> soundA = decodeSound(clip(a), work.path());
        const std::vector<float> soundB = decodeSound(clip(b), work.path());
        const std::int64_t lead = c.decodedLead;
        EXPECT_LT(largestDifference(sound, soundA, kSeamA - 2 * kFrame + lead, kTransitionFrom + lead, 0),
                  kSeamTolerance);
        EXPECT_LT(largestDifference(sound, soundB, kTransitionTo + lead, kSeamB + 2 * kFrame + lead, c.offsetB),
                  kSeamTolerance);
    }
}

struct SoundFallback {
    const char* name;
    std::string b;
    std::string because;  // in the note on clip 2
};

TEST(MixSoundCopy, SoundThatCannotBeCopiedIsEncodedAndSaysSoOrIsRefusedWithAlways)
{
    const SoundFallback cases[] = {
        {"another rate", "tone_b_44k.mp4", "sound not copied: its sound's rate 44100 Hz is not the output's 48000 Hz"},
        {"other channels", "tone_b_stereo.mp4", "sound not copied: its sound's channels are not the output's"},
        {"another codec", "tone_b_mp3.mp4", "sound not copied: its sound is mp3, the output's aac"},
        {"no sound", "tone_b_silent.mp4", "sound not copied: it has no sound"},
    };
    for (const SoundFallback& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        const RunResult run = mix("tone_a.mp4", c.b, "out.mp4", work.path(), "auto");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("clip 2 (" + clip(c.b) + "): " + c.because), std::string::npos) << run.err;
        // A's sound copied, the rest encoded.
        EXPECT_NE(run.err.find("copy: sound 0:02.368 to 0:05.400: encoded"), std::string::npos) << run.err;
        EXPECT_EQ(decodeErrors(work.file("out.mp4"), work.path()), "");

        ScratchFolder refused;
        expectRefusedByCopyAlways(mix("tone_a.mp4", c.b, "out.mp4", refused.path(), "always"), c.because, refused);
    }
}

}  // namespace
}  // namespace tubeoff::testing
