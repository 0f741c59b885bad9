// The plug-in as the real MLT renderer runs it: melt mixes two generated PNG sequences
// through frei0r.tubeoff over 25 frames and writes PNG frames, which must hold clip A and
// clip B unchanged outside the mix and, inside it, the core's frame at each frame's position.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tubeoff/timeline.h"
#include "clip_pictures.h"
#include "support/core_mix.h"
#include "host_program.h"

namespace tubeoff::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;
constexpr int kClipFrames = 30;
constexpr int kMixFrames = 25;
constexpr int kMixStart = kClipFrames - kMixFrames;     // first output frame of the mix
constexpr int kOutputFrames = 2 * kClipFrames - kMixFrames;

// The position melt gives mix frame k: its animation "0=0;-1=1" runs linearly from 0 at
// the first frame of the mix to 1 at its last.
double mixPosition(int k)
{
    return static_cast<double>(k) / (kMixFrames - 1);
}

// Renders once for the whole suite: the clips, the profile, melt's run and its frames.
class MeltRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        melt_ = findOnPath("melt");
        if (!melt_) return;
        dir_ = fs::path(TUBEOFF_TEST_WORK_DIR) / ("melt-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (int f = 0; f < kClipFrames; ++f) {
            clipA_.push_back(clipFrame(0, f, kWidth, kHeight));
            clipB_.push_back(clipFrame(1, f, kWidth, kHeight));
            writePng(framePath(dir_, "a", f), clipA_.back());
            writePng(framePath(dir_, "b", f), clipB_.back());
        }
        // Square pixels at the pictures' own size, so nothing is scaled on the way.
        std::ofstream(dir_ / "profile") << "description=tubeoff test\nwidth=" << kWidth << "\nheight=" << kHeight
                                        << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                           "display_aspect_num=4\ndisplay_aspect_den=3\n"
                                           "frame_rate_num=25\nframe_rate_den=1\ncolorspace=601\n";

        setenv("FREI0R_PATH", TUBEOFF_FREI0R_DIR, 1);
        const std::string last = "out=" + std::to_string(kClipFrames - 1);
        log_ = (dir_ / "melt.log").string();
        meltStatus_ = runMelt({*melt_, "-progress", "-profile", (dir_ / "profile").string(),
                           (dir_ / "a_%03d.png").string(), "begin=0", last,
                           (dir_ / "b_%03d.png").string(), "begin=0", last,
                           "-mix", std::to_string(kMixFrames), "-mixer", "frei0r.tubeoff", "progress=0=0;-1=1",
                           "-consumer", "avformat:" + (dir_ / "out_%03d.png").string(), "vcodec=png",
                           "real_time=0"},
                          log_, framePath(dir_, "out", 1));
        // The image writer numbers its files from 1.
        for (int i = 0; i < kOutputFrames; ++i) output_.push_back(readPng(framePath(dir_, "out", i + 1)));
    }

    static void TearDownTestSuite()
    {
        if (!dir_.empty() && !::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir_);
    }

    void SetUp() override
    {
        if (!melt_) GTEST_SKIP() << "melt is not installed (Debian package melt); the frei0r plug-in was not run";
        ASSERT_EQ(meltStatus_, 0) << "melt failed:\n" << readText(log_);
        for (int i = 0; i < kOutputFrames; ++i) ASSERT_TRUE(output_[i].has_value()) << "missing frame " << i << "; melt said:\n" << readText(log_);
        EXPECT_FALSE(fs::exists(framePath(dir_, "out", kOutputFrames + 1))) << "melt wrote more frames than expected";
    }

    static const Picture& output(int i) { return *output_[static_cast<std::size_t>(i)]; }

    static inline std::optional<std::string> melt_;
    static inline fs::path dir_;
    static inline std::string log_;
    static inline int meltStatus_ = -1;
    static inline std::vector<Picture> clipA_;
    static inline std::vector<Picture> clipB_;
    static inline std::vector<std::optional<Picture>> output_;
};

// Frames outside the mix pass melt untouched: the clips reach the plug-in as they were made.
TEST_F(MeltRender, PassesTheClipsUnchangedOutsideTheMix)
{
    for (int i = 0; i < kMixStart; ++i) EXPECT_EQ(firstDifference(output(i), clipA_[i]), -1) << "frame " << i;
    for (int i = kClipFrames; i < kOutputFrames; ++i) {
        EXPECT_EQ(firstDifference(output(i), clipB_[i - kMixStart]), -1) << "frame " << i;
    }
}

TEST_F(MeltRender, StartsWithClipAAndEndsWithClipB)
{
    EXPECT_EQ(firstDifference(output(kMixStart), clipA_[kMixStart]), -1);
    EXPECT_EQ(firstDifference(output(kClipFrames - 1), clipB_[kMixFrames - 1]), -1);
}

TEST_F(MeltRender, EveryMixFrameIsTheCoresFrameAtItsPosition)
{
    std::set<Segment> segments;
    for (int k = 0; k < kMixFrames; ++k) {
        const float progress = static_cast<float>(mixPosition(k));
        const Segment segment = classify(progress).segment;
        segments.insert(segment);
        const Picture expected = coreMix(clipA_[kMixStart + k], clipB_[k], progress);
        EXPECT_EQ(firstDifference(output(kMixStart + k), expected), -1)
            << "mix frame " << k << ", progress " << progress << " (" << segmentName(segment) << ")";
    }
    // The mix is long enough to reach every part of the timeline.
    for (Segment s : {Segment::Start, Segment::Collapse1, Segment::Collapse2, Segment::Collapse3,
                      Segment::Collapse4, Segment::Dark, Segment::Warmup, Segment::End}) {
        EXPECT_EQ(segments.count(s), 1u) << segmentName(s) << " has no frame";
    }
}

}  // namespace
}  // namespace tubeoff::testing
