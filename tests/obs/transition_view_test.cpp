// OBS's transition time as the transition reads it: the progress the core draws and the
// sound gains of OBS's two scenes, in every orientation.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "transition_view.h"
#include "tubeoff/sound_gains.h"

namespace tubeoff::obs {
namespace {

constexpr TransitionOptions kForward{false, false};
constexpr TransitionOptions kSwapped{true, false};
constexpr TransitionOptions kBackwards{false, true};
constexpr TransitionOptions kSwappedBackwards{true, true};

TEST(CoreProgress, IsTimeForwardOneMinusTimeBackwardAndStaysInsideZeroToOne)
{
    struct Case {
        float t;
        TransitionOptions options;
        float progress;
    } const cases[] = {
        {0.3f, kForward, 0.3f},
        {0.3f, kSwapped, 0.3f},
        {0.25f, kBackwards, 0.75f},
        {0.1f, kSwappedBackwards, static_cast<float>(1.0 - static_cast<double>(0.1f))},
        {0.0f, kBackwards, 1.0f},
        {-0.5f, kForward, 0.0f},
        {1.5f, kForward, 1.0f},
        {-0.5f, kBackwards, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), kForward, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), kBackwards, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coreProgress(c.t, c.options), c.progress)
            << "t " << c.t << " swap " << c.options.swapScenes << " backwards " << c.options.runBackwards;
    }
}

TEST(SceneGains, TheSceneThatSwitchesOffFadesOverTheCollapseAndTheOtherOverTheWarmUp)
{
    const auto follow = [](double p) { return media::soundGains(media::AudioMode::Follow, p); };
    const float collapsing = static_cast<float>(follow(0.1).a);  // clip A's gain a little into the collapse
    const float warming = static_cast<float>(follow(0.9).b);     // clip B's gain late in the warm-up
    ASSERT_GT(collapsing, 0.0f);
    ASSERT_LT(collapsing, 1.0f);
    ASSERT_GT(warming, 0.0f);

    struct Case {
        float t;
        TransitionOptions options;
        float a;  // OBS's outgoing scene
        float b;  // OBS's incoming scene
    } const cases[] = {
        {0.1f, kForward, collapsing, 0.0f},
        {0.1f, kSwapped, 0.0f, collapsing},         // the incoming scene switches off
        {0.9f, kBackwards, collapsing, 0.0f},       // progress 0.1
        {0.9f, kSwappedBackwards, 0.0f, collapsing},
        {0.9f, kForward, 0.0f, warming},
        {0.5f, kForward, 0.0f, 0.0f},               // the dark pause is silent
        {0.0f, kForward, 1.0f, 0.0f},
        {0.0f, kBackwards, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const SceneGains gains = sceneGains(c.t, c.options);
        EXPECT_FLOAT_EQ(gains.a, c.a) << "t " << c.t << " swap " << c.options.swapScenes << " backwards "
                                      << c.options.runBackwards;
        EXPECT_FLOAT_EQ(gains.b, c.b) << "t " << c.t << " swap " << c.options.swapScenes << " backwards "
                                      << c.options.runBackwards;
    }
}

}  // namespace
}  // namespace tubeoff::obs
