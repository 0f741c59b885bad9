// The Tube Off transition in libobs with the real OpenGL renderer: OBS's canvas at chosen
// transition times equals the core's frame of the two scenes' pictures, byte for byte, on
// odd, even and 1920x1080 canvases, swapped and backwards.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <obs.h>

#include "obs_session.h"
#include "canvas_reader.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing::obs {
namespace {

// Rendered frames from setting the time to seeing it on OBS's canvas: one for the time to
// reach the transition, one for the pipelined readback, and one to spare.
constexpr int kSettleFrames = 3;

struct Orientation {
    bool swapScenes;
    bool runBackwards;
    const char* name;
};

struct Case {
    Canvas canvas;  // the base size; OBS's output is its even part, as OBS Studio sets it
    Orientation orientation;
};

Canvas evenPart(Canvas canvas) { return Canvas{canvas.width & ~1u, canvas.height & ~1u}; }

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::to_string(info.param.canvas.width) + "x" + std::to_string(info.param.canvas.height) + "_" +
           info.param.orientation.name;
}

// Times inside every segment the orientation reaches (t = 1 ends the transition, so
// running forward never draws the end, nor backward the start).
std::vector<float> timesFor(const Orientation& orientation, bool withBoundaries)
{
    if (orientation.runBackwards) return {0.0f, 0.1f, 0.5f, 0.76f, 0.8f, 0.83f, 0.95f};
    std::vector<float> times{0.0f, 0.05f, 0.17f, 0.2f, 0.25f, 0.5f, 0.9f};
    if (withBoundaries) {
        // Each side of every boundary between segments: a progress one bit off shows here.
        for (Segment segment : {Segment::Collapse2, Segment::Collapse3, Segment::Collapse4, Segment::Dark,
                                Segment::Warmup}) {
            const float first = firstProgressOf(segment);
            times.push_back(std::nextafter(first, 0.0f));
            times.push_back(first);
        }
    }
    return times;
}

std::string hexFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

std::string describeMismatch(const Picture& got, const Picture& expected)
{
    std::size_t differing = 0;
    std::size_t first = got.bytes.size();
    for (std::size_t i = 0; i < got.bytes.size(); ++i) {
        if (got.bytes[i] != expected.bytes[i]) {
            if (differing++ == 0) first = i;
        }
    }
    if (differing == 0) return "";
    const std::size_t pixel = first / 4;
    return std::to_string(differing) + " bytes differ, the first at x " + std::to_string(pixel % got.width) +
           ", line " + std::to_string(pixel / got.width) + ", byte " + std::to_string(first % 4) + ": " +
           std::to_string(got.bytes[first]) + " instead of " + std::to_string(expected.bytes[first]);
}

// What OBS shows of a scene on its own.
Picture sceneAsShown(CanvasReader& frames, obs_source_t* scene)
{
    obs_set_output_source(0, scene);
    return frames.after(kSettleFrames);
}

class TransitionExactness : public ::testing::TestWithParam<Case> {};

TEST_P(TransitionExactness, CanvasEqualsTheCore)
{
    const Canvas canvas = GetParam().canvas;
    const Orientation orientation = GetParam().orientation;
    resetVideo(canvas, evenPart(canvas), VIDEO_FORMAT_NV12, 30);

    const Picture outgoing = scenePicture(1, canvas);
    const Picture incoming = scenePicture(2, canvas);
    writePng(outgoing, workFile("outgoing.png"));
    writePng(incoming, workFile("incoming.png"));
    obs_source_t* sceneA = imageScene("outgoing", workFile("outgoing.png"));
    obs_source_t* sceneB = imageScene("incoming", workFile("incoming.png"));

    obs_data_t* settings = obs_data_create();
    obs_data_set_bool(settings, "swap_scenes", orientation.swapScenes);
    obs_data_set_bool(settings, "run_backwards", orientation.runBackwards);
    obs_source_t* transition = obs_source_create_private("tubeoff_transition", "Tube Off", settings);
    obs_data_release(settings);
    ASSERT_NE(transition, nullptr);

    {
        CanvasReader frames(canvas);
        // The scenes' frames as OBS draws them: at large sizes its sampling of the image
        // sources is not always the files' bytes, so the core gets what the scenes show.
        const Picture drawnA = sceneAsShown(frames, sceneA);
        const Picture drawnB = sceneAsShown(frames, sceneB);
        obs_transition_set(transition, sceneA);
        obs_set_output_source(0, transition);
        obs_transition_set_manual_torque(transition, 0.0f, 0.0f);
        ASSERT_TRUE(obs_transition_start(transition, OBS_TRANSITION_MODE_MANUAL, 0, sceneB));
        const Picture& clipA = orientation.swapScenes ? drawnB : drawnA;
        const Picture& clipB = orientation.swapScenes ? drawnA : drawnB;

        const bool boundaries = canvas.width * canvas.height < 1000000;
        for (const float t : timesFor(orientation, boundaries)) {
            obs_transition_set_manual_time(transition, t);
            const Picture shown = frames.after(kSettleFrames);
            const float progress = orientation.runBackwards ? static_cast<float>(1.0 - static_cast<double>(t)) : t;
            const Picture expected = coreMix(clipA, clipB, progress);
            const std::string where = "t " + std::to_string(t) + " (" + hexFloat(t) + "), progress " +
                                      hexFloat(progress) + ", " + segmentName(classify(progress).segment);
            ASSERT_EQ(shown.bytes.size(), expected.bytes.size());
            std::string mismatch = describeMismatch(shown, expected);
            if (!mismatch.empty()) {
                // On a heavily loaded machine a read now and then found the canvas's top lines
                // black, never twice running: a second read some frames on tells such a read
                // from a fault of the transition, which shows in every frame. Said on stderr.
                const std::string first = mismatch;
                mismatch = describeMismatch(frames.after(kSettleFrames), expected);
                if (mismatch.empty()) {
                    std::fprintf(stderr, "note: %s: the first read differed (%s), the next did not\n", where.c_str(),
                                 first.c_str());
                }
            }
            EXPECT_EQ(mismatch, "") << where;
        }
    }

    obs_set_output_source(0, nullptr);
    obs_source_release(transition);
    obs_source_release(sceneA);
    obs_source_release(sceneB);
}

constexpr Orientation kForward{false, false, "forward"};
constexpr Orientation kSwapped{true, false, "swapped"};
constexpr Orientation kBackwards{false, true, "backwards"};
constexpr Orientation kSwappedBackwards{true, true, "swapped_backwards"};

INSTANTIATE_TEST_SUITE_P(Canvases, TransitionExactness,
                         ::testing::Values(Case{{321, 241}, kForward}, Case{{321, 241}, kSwapped},
                                           Case{{321, 241}, kBackwards}, Case{{321, 241}, kSwappedBackwards},
                                           Case{{320, 240}, kForward}, Case{{320, 240}, kSwappedBackwards},
                                           Case{{1920, 1080}, kForward}, Case{{1920, 1080}, kBackwards},
                                           Case{{1920, 1080}, kSwapped}),
                         caseName);

TEST(TubeOffModule, IsListedAsATransitionWithItsProperties)
{
    bool listed = false;
    const char* id = nullptr;
    for (std::size_t i = 0; obs_enum_transition_types(i, &id); ++i) listed = listed || std::string(id) == "tubeoff_transition";
    EXPECT_TRUE(listed);
    EXPECT_STREQ(obs_source_get_display_name("tubeoff_transition"), "Tube Off");

    obs_properties_t* properties = obs_get_source_properties("tubeoff_transition");
    ASSERT_NE(properties, nullptr);
    for (const auto& [name, label] : {std::pair{"swap_scenes", "Swap scenes"}, std::pair{"run_backwards", "Run backwards"}}) {
        obs_property_t* property = obs_properties_get(properties, name);
        ASSERT_NE(property, nullptr) << name;
        EXPECT_EQ(obs_property_get_type(property), OBS_PROPERTY_BOOL) << name;
        EXPECT_STREQ(obs_property_description(property), label);
    }
    obs_properties_destroy(properties);
}

}  // namespace
}  // namespace tubeoff::testing::obs

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new tubeoff::testing::obs::ObsEnvironment({"image-source", "tubeoff-obs"}));
    return RUN_ALL_TESTS();
}
