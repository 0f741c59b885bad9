// The plug-in in GStreamer: gst-launch-1.0 feeds two raw RGBA frames of an odd size into
// element frei0r-mixer-tube-off of GStreamer's frei0r wrapper, at progress values in every
// part of the timeline, swapped and not, and writes the raw output frame; every byte must
// be the core's (the colour bytes of its frame, alpha 255).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tubeoff/timeline.h"
#include "clip_pictures.h"
#include "support/core_mix.h"
#include "host_program.h"
#include "support/seeded_bytes.h"

namespace tubeoff::testing {
namespace {

namespace fs = std::filesystem;

// Odd in both directions, so no row is a multiple of four pixels by chance.
constexpr std::int32_t kWidth = 33;
constexpr std::int32_t kHeight = 17;
constexpr int kSteps = 25;  // progress k / (kSteps - 1) reaches every part of the timeline
const char* const kElement = "frei0r-mixer-tube-off";

// An RGBA picture of seeded bytes, alpha included: the output's alpha must not follow it.
Picture seededPicture(std::uint64_t seed)
{
    Picture picture{kWidth, kHeight, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 4)};
    SeededBytes(seed).fill(picture.bytes.data(), picture.bytes.size());
    return picture;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string rawSource(const fs::path& file, const char* sink)
{
    return "filesrc location=" + file.string() + " ! rawvideoparse width=" + std::to_string(kWidth) +
           " height=" + std::to_string(kHeight) + " format=rgba framerate=25/1 ! mix." + sink;
}

class GStreamerElement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gstLaunch_ = findOnPath("gst-launch-1.0");
        if (!gstLaunch_) return;
        dir_ = fs::path(TUBEOFF_TEST_WORK_DIR) / ("gstreamer-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A registry of this run's own, so GStreamer scans the plug-in as it is now.
        setenv("GST_REGISTRY", (dir_ / "registry.bin").c_str(), 1);
        setenv("FREI0R_PATH", TUBEOFF_FREI0R_DIR, 1);
        clipA_ = seededPicture(71);
        clipB_ = seededPicture(72);
        writeBytes(dir_ / "a.rgba", clipA_.bytes);
        writeBytes(dir_ / "b.rgba", clipB_.bytes);
    }

    static void TearDownTestSuite()
    {
        if (!dir_.empty() && !::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir_);
    }

    void SetUp() override
    {
        if (!gstLaunch_) {
            GTEST_SKIP() << "gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools); "
                            "the element was not run";
        }
    }

    // One frame through the element at the given property values; the output picture.
    static std::optional<Picture> mix(const std::string& progressText, bool swap, const std::string& name)
    {
        const fs::path out = dir_ / (name + ".rgba");
        const std::string log = (dir_ / (name + ".log")).string();
        std::vector<std::string> args = {*gstLaunch_, "-q"};
        const std::string pipeline = rawSource(dir_ / "a.rgba", "sink_0") + " " + rawSource(dir_ / "b.rgba", "sink_1") +
                                     " " + kElement + " name=mix progress=" + progressText +
                                     " swap=" + (swap ? "true" : "false") + " ! filesink location=" + out.string();
        // gst-launch-1.0 takes the pipeline as separate words.
        std::istringstream words(pipeline);
        for (std::string w; words >> w;) args.push_back(w);
        const int status = runLogged(args, log);
        if (status != 0) {
            ADD_FAILURE() << "gst-launch-1.0 failed (" << status << "):\n" << readText(log);
            return std::nullopt;
        }
        const std::string bytes = readText(out.string());
        Picture picture{kWidth, kHeight, 4, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        if (picture.bytes.size() != static_cast<std::size_t>(kWidth) * kHeight * 4) {
            ADD_FAILURE() << "the element wrote " << bytes.size() << " bytes, not one " << kWidth << " x " << kHeight
                          << " RGBA frame:\n"
                          << readText(log);
            return std::nullopt;
        }
        return picture;
    }

    static inline std::optional<std::string> gstLaunch_;
    static inline fs::path dir_;
    static inline Picture clipA_;
    static inline Picture clipB_;
};

TEST_F(GStreamerElement, EveryFrameIsTheCoresFrameSwappedAndNot)
{
    std::set<Segment> segments;
    for (int k = 0; k < kSteps; ++k) {
        const double progress = static_cast<double>(k) / (kSteps - 1);
        // The property is a double; the text gives gst-launch-1.0 exactly this one.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", progress);
        const float hostProgress = static_cast<float>(progress);
        segments.insert(classify(hostProgress).segment);
        for (bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "progress " << text << " (" << segmentName(classify(hostProgress).segment)
                                              << ")" << (swap ? ", swapped" : ""));
            const std::optional<Picture> out = mix(text, swap, "k" + std::to_string(k) + (swap ? "s" : ""));
            ASSERT_TRUE(out.has_value());
            const Picture expected = swap ? coreMix(clipB_, clipA_, hostProgress) : coreMix(clipA_, clipB_, hostProgress);
            EXPECT_EQ(firstDifference(*out, expected), -1);
        }
    }
    EXPECT_EQ(segments.size(), 8u) << "the progress values should reach every part of the timeline";
}

// The README's Python example, run as written by Debian's own python3 (another python3
// may come first on PATH): its 50 frames must be the core's at progress k / 49 on the
// frames of its two sources (the bars move too), written alone here for the comparison.
TEST_F(GStreamerElement, ThePythonExampleRampsTheProgressFrameByFrame)
{
    const fs::path script = fs::path(TUBEOFF_SOURCE_DIR) / "adapters/frei0r/examples/progress_ramp.py";
    // The README shows the script itself, indented as a code block.
    std::string indented;
    std::istringstream lines(readText(script.string()));
    for (std::string line; std::getline(lines, line);) indented += (line.empty() ? "" : "    " + line) + "\n";
    EXPECT_NE(readText((fs::path(TUBEOFF_SOURCE_DIR) / "README.md").string()).find(indented), std::string::npos)
        << "README.md no longer shows " << script;

    const fs::path work = dir_ / "python";
    fs::create_directories(work);
    const fs::path here = fs::current_path();
    fs::current_path(work);
    const int status = runLogged({"/usr/bin/python3", script.string()}, (work / "python.log").string());
    // Each source alone, frame by frame.
    int sources = 0;
    for (const char* pattern : {"smpte", "ball"}) {
        std::vector<std::string> args = {*gstLaunch_, "-q", "videotestsrc", std::string("pattern=") + pattern,
                                         "num-buffers=50", "!",
                                         "video/x-raw,format=RGBA,width=640,height=360,framerate=25/1", "!", "pngenc",
                                         "!", "multifilesink", std::string("location=") + pattern + "-%02d.png"};
        sources += runLogged(args, (work / (std::string(pattern) + ".log")).string()) == 0 ? 1 : 0;
    }
    fs::current_path(here);
    ASSERT_EQ(status, 0) << readText((work / "python.log").string())
                         << "\n(Debian packages python3-gi and gir1.2-gstreamer-1.0 are needed)";
    ASSERT_EQ(sources, 2);

    for (int k = 0; k < 50; ++k) {
        char name[3][32];
        std::snprintf(name[0], sizeof name[0], "frame-%02d.png", k);
        std::snprintf(name[1], sizeof name[1], "smpte-%02d.png", k);
        std::snprintf(name[2], sizeof name[2], "ball-%02d.png", k);
        const std::optional<Picture> out = readPng((work / name[0]).string());
        const std::optional<Picture> a = readPng((work / name[1]).string());
        const std::optional<Picture> b = readPng((work / name[2]).string());
        ASSERT_TRUE(out && a && b) << "frame " << k;
        const float progress = static_cast<float>(static_cast<double>(k) / 49.0);
        EXPECT_EQ(firstDifference(*out, coreMix(*a, *b, progress)), -1) << "frame " << k;
    }
}

}  // namespace
}  // namespace tubeoff::testing
