// The composition as Kdenlive saves it: the frei0r component is installed into a prefix,
// its Kdenlive description is read from there, and a project in the form Kdenlive writes
// (a black track and two track tractors of two playlists each, the composition between
// them with a_track, b_track, in and out as clock times, every parameter holding the value
// Kdenlive gives it from the description) is rendered by melt with the installed plug-in.
// Outside the composition the clips pass unchanged; inside it every frame is the core's
// at the position the composition's animation gives it, with the boxes unticked and with
// each box ticked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tubeoff/timeline.h"
#include "clip_pictures.h"
#include "support/core_mix.h"
#include "host_program.h"

namespace tubeoff::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kWidth = 48;
constexpr std::int32_t kHeight = 36;
constexpr int kFps = 25;
constexpr int kClipFrames = 30;
constexpr int kUpperStart = 5;                          // the upper clip starts here
constexpr int kCompositionFrames = kClipFrames - kUpperStart;  // the clips' overlap
constexpr int kTimelineFrames = kUpperStart + kClipFrames;

const char* const kDescription = "share/kdenlive/transitions/frei0r_tubeoff.xml";
const char* const kPluginDir = TUBEOFF_FREI0R_INSTALL_DIR;  // under the prefix

// One parameter of the description: what Kdenlive shows and what it saves.
struct Parameter {
    std::string type;
    std::string defaultValue;
    std::string checkedValue;  // what a ticked box saves
};

std::string attribute(const std::string& tag, const char* name)
{
    const std::regex pattern(std::string("\\s") + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(tag, match, pattern) ? match[1].str() : std::string();
}

// The description's parameters by name. Kdenlive saves the text of a switch's default,
// or of its max when ticked, and 0 or 1 for a bool; other types (an animated or keyframe
// parameter reads its default as a number) are reported, with an empty checked value.
std::map<std::string, Parameter> parametersOf(const std::string& xml)
{
    std::map<std::string, Parameter> parameters;
    const std::regex tagPattern("<parameter\\s[^>]*>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tagPattern); it != std::sregex_iterator(); ++it) {
        const std::string tag = it->str();
        Parameter p{attribute(tag, "type"), attribute(tag, "default"), ""};
        if (p.type == "switch") p.checkedValue = attribute(tag, "max");
        if (p.type == "bool") p.checkedValue = "1";
        parameters[attribute(tag, "name")] = p;
    }
    return parameters;
}

// A frame number as Kdenlive writes times: hours, minutes, seconds and milliseconds.
std::string clockOf(int frame)
{
    const int ms = frame * 1000 / kFps;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The project: clip A on the lower track from frame 0, clip B on the upper track from
// kUpperStart, the composition over their overlap with the given parameter values.
std::string projectXml(const fs::path& dir, const std::map<std::string, std::string>& values)
{
    std::ostringstream x;
    x << "<?xml version='1.0' encoding='utf-8'?>\n"
      << "<mlt LC_NUMERIC=\"C\" producer=\"main_bin\">\n"
      << " <profile description=\"tubeoff test\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" progressive=\"1\" sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"4\""
         " display_aspect_den=\"3\" frame_rate_num=\""
      << kFps << "\" frame_rate_den=\"1\" colorspace=\"601\"/>\n";
    for (const char* clip : {"a", "b"}) {
        x << " <producer id=\"producer_" << clip << "\" in=\"" << clockOf(0) << "\" out=\"" << clockOf(kClipFrames - 1)
          << "\">\n  <property name=\"resource\">" << escaped((dir / (std::string(clip) + "_%03d.png")).string())
          << "</property>\n  <property name=\"begin\">0</property>\n"
          << "  <property name=\"length\">" << kClipFrames << "</property>\n </producer>\n";
    }
    x << " <playlist id=\"main_bin\">\n  <property name=\"xml_retain\">1</property>\n </playlist>\n"
      << " <producer id=\"black_track\" in=\"" << clockOf(0) << "\" out=\"" << clockOf(kTimelineFrames - 1) << "\">\n"
      << "  <property name=\"length\">" << kTimelineFrames << "</property>\n"
      << "  <property name=\"resource\">black</property>\n  <property name=\"mlt_service\">color</property>\n"
      << " </producer>\n";
    // Each timeline track is a tractor of two playlists; the second takes same-track mixes.
    const struct {
        const char* name;
        const char* clip;
        int start;
    } tracks[] = {{"lower", "a", 0}, {"upper", "b", kUpperStart}};
    for (const auto& t : tracks) {
        x << " <playlist id=\"" << t.name << "_0\">\n";
        if (t.start > 0) x << "  <blank length=\"" << clockOf(t.start) << "\"/>\n";
        x << "  <entry producer=\"producer_" << t.clip << "\" in=\"" << clockOf(0) << "\" out=\""
          << clockOf(kClipFrames - 1) << "\"/>\n </playlist>\n"
          << " <playlist id=\"" << t.name << "_1\"/>\n"
          << " <tractor id=\"" << t.name << "\" in=\"" << clockOf(0) << "\" out=\"" << clockOf(t.start + kClipFrames - 1)
          << "\">\n  <track hide=\"audio\" producer=\"" << t.name << "_0\"/>\n  <track hide=\"audio\" producer=\""
          << t.name << "_1\"/>\n </tractor>\n";
    }
    x << " <tractor id=\"timeline\" in=\"" << clockOf(0) << "\" out=\"" << clockOf(kTimelineFrames - 1) << "\">\n"
      << "  <track producer=\"black_track\"/>\n  <track producer=\"lower\"/>\n  <track producer=\"upper\"/>\n"
      << "  <transition id=\"transition0\" in=\"" << clockOf(kUpperStart) << "\" out=\"" << clockOf(kClipFrames - 1)
      << "\">\n   <property name=\"a_track\">1</property>\n   <property name=\"b_track\">2</property>\n"
      << "   <property name=\"mlt_service\">frei0r.tubeoff</property>\n"
      << "   <property name=\"kdenlive_id\">frei0r.tubeoff</property>\n";
    for (const auto& [name, value] : values) {
        x << "   <property name=\"" << escaped(name) << "\">" << escaped(value) << "</property>\n";
    }
    x << "  </transition>\n </tractor>\n</mlt>\n";
    return x.str();
}

// A ticked box: which parameter, and what the frames then show.
struct Variant {
    const char* name;
    const char* ticked;  // the parameter whose box is ticked, or nullptr
    bool swapped;        // clip B (upper) switches off and clip A comes up
    bool backwards;      // the composition runs from 1 to 0
};

// Test names and messages show the variant by its name.
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.name;
}

const Variant kVariants[] = {
    {"defaults", nullptr, false, false},
    {"swap", "swap", true, false},
    {"backwards", "progress", false, true},
};

// Made once for every test: the installed component, its description and the clips.
class InstalledComponent : public ::testing::Environment {
public:
    void SetUp() override
    {
        melt = findOnPath("melt");
        if (!melt) return;
        dir = fs::path(TUBEOFF_TEST_WORK_DIR) / ("kdenlive-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path prefix = dir / "prefix";
        installStatus = runLogged({TUBEOFF_CMAKE_COMMAND, "--install", TUBEOFF_BUILD_DIR, "--component", "frei0r",
                                   "--prefix", prefix.string()},
                                  (dir / "install.log").string());
        description = readText((prefix / kDescription).string());
        // The installed plug-in, and only it, is the frei0r.tubeoff melt finds.
        setenv("FREI0R_PATH", (prefix / kPluginDir).c_str(), 1);
        for (int f = 0; f < kClipFrames; ++f) {
            clipA.push_back(clipFrame(0, f, kWidth, kHeight));
            clipB.push_back(clipFrame(1, f, kWidth, kHeight));
            writePng(framePath(dir, "a", f), clipA.back());
            writePng(framePath(dir, "b", f), clipB.back());
        }
    }

    void TearDown() override
    {
        if (!dir.empty() && !::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir);
    }

    std::optional<std::string> melt;
    fs::path dir;
    int installStatus = -1;
    std::string description;
    std::vector<Picture> clipA;
    std::vector<Picture> clipB;
};

InstalledComponent* const installed =
    static_cast<InstalledComponent*>(::testing::AddGlobalTestEnvironment(new InstalledComponent));

void requireInstalledComponent()
{
    if (!installed->melt) GTEST_SKIP() << "melt is not installed (Debian package melt); the project was not rendered";
    ASSERT_EQ(installed->installStatus, 0) << "cmake --install failed:\n"
                                            << readText((installed->dir / "install.log").string());
    ASSERT_FALSE(installed->description.empty()) << "no description installed at " << kDescription;
}

// Renders the project with the variant's values; the frames, or a failure.
std::vector<Picture> render(const Variant& v)
{
    const auto parameters = parametersOf(installed->description);
    std::map<std::string, std::string> values;
    for (const auto& [name, p] : parameters) values[name] = p.defaultValue;
    if (v.ticked != nullptr) {
        const auto it = parameters.find(v.ticked);
        if (it == parameters.end() || it->second.checkedValue.empty()) {
            ADD_FAILURE() << "the description has no box for " << v.ticked;
            return {};
        }
        values[v.ticked] = it->second.checkedValue;
    }
    const fs::path out = installed->dir / v.name;
    fs::create_directories(out);
    const std::string project = (out / "project.kdenlive").string();
    std::ofstream(project) << projectXml(installed->dir, values);
    const std::string log = (out / "melt.log").string();
    const int status = runMelt(
        {*installed->melt, "-progress", "xml:" + project, "-consumer", "avformat:" + (out / "out_%03d.png").string(),
         "vcodec=png", "real_time=0"},
        log, framePath(out, "out", 1));
    if (status != 0) {
        ADD_FAILURE() << "melt failed on " << project << ":\n" << readText(log);
        return {};
    }
    std::vector<Picture> frames;
    for (int i = 0; i < kTimelineFrames; ++i) {
        // The image writer numbers its files from 1.
        std::optional<Picture> frame = readPng(framePath(out, "out", i + 1));
        if (!frame) {
            ADD_FAILURE() << "melt wrote no frame " << i << " in " << out << ":\n" << readText(log);
            return {};
        }
        frames.push_back(*frame);
    }
    EXPECT_FALSE(fs::exists(framePath(out, "out", kTimelineFrames + 1))) << "melt wrote more frames than expected";
    return frames;
}

class KdenliveDescription : public ::testing::Test {
protected:
    void SetUp() override { requireInstalledComponent(); }
};

class KdenliveProject : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override { requireInstalledComponent(); }
};

// Kdenlive passes a switch's and a bool's text through unchanged; an animated or keyframe
// parameter would have its default "0=0;-1=1" read as the number 0.
TEST_F(KdenliveDescription, OffersProgressAndSwapInFormsKdenliveSavesAsText)
{
    const auto parameters = parametersOf(installed->description);
    ASSERT_EQ(parameters.count("progress"), 1u);
    ASSERT_EQ(parameters.count("swap"), 1u);
    EXPECT_EQ(parameters.at("progress").type, "switch");
    EXPECT_EQ(parameters.at("progress").defaultValue, "0=0;-1=1");
    EXPECT_EQ(parameters.at("progress").checkedValue, "0=1;-1=0");
    EXPECT_EQ(parameters.at("swap").type, "bool");
    EXPECT_EQ(parameters.at("swap").defaultValue, "0");
    for (const auto& [name, p] : parameters) {
        EXPECT_TRUE(p.type == "switch" || p.type == "bool" || p.type == "fixed") << name << " has type " << p.type;
    }
}

TEST_P(KdenliveProject, RendersTheCoresFrameAtEveryFrameOfTheComposition)
{
    const Variant& v = GetParam();
    const std::vector<Picture> frames = render(v);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kTimelineFrames));

    // Before the composition only the lower clip plays, after it only the upper one.
    for (int i = 0; i < kUpperStart; ++i) EXPECT_EQ(firstDifference(frames[i], installed->clipA[i]), -1) << "frame " << i;
    for (int i = kClipFrames; i < kTimelineFrames; ++i) {
        EXPECT_EQ(firstDifference(frames[i], installed->clipB[i - kUpperStart]), -1) << "frame " << i;
    }
    std::set<Segment> segments;
    for (int k = 0; k < kCompositionFrames; ++k) {
        // The animation runs linearly over the composition's frames, rounded to the host's float.
        const double position = static_cast<double>(k) / (kCompositionFrames - 1);
        const float progress = static_cast<float>(v.backwards ? 1.0 - position : position);
        segments.insert(classify(progress).segment);
        const Picture& lower = installed->clipA[kUpperStart + k];
        const Picture& upper = installed->clipB[k];
        const Picture expected = v.swapped ? coreMix(upper, lower, progress) : coreMix(lower, upper, progress);
        EXPECT_EQ(firstDifference(frames[kUpperStart + k], expected), -1)
            << "composition frame " << k << ", progress " << progress << " (" << segmentName(classify(progress).segment)
            << ")";
    }
    EXPECT_EQ(segments.size(), 8u) << "the composition should reach every part of the timeline";
}

INSTANTIATE_TEST_SUITE_P(Boxes, KdenliveProject, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tubeoff::testing
