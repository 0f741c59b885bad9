/*
 * Maps OBS's time to progress, and progress to the core's float and to sound gains. Picture and
 * sound share one progress function, so running backwards and clamping affect both alike.
 */
#include "transition_view.h"

#include "tubeoff/float_mode.h"
#include "tubeoff/sound_gains.h"
#include "tubeoff/timeline.h"

namespace tubeoff::obs {

double transitionProgress(float t, const TransitionOptions& options)
{
    const double time = static_cast<double>(t);
    // 1 - t rounded to nearest whatever mode OBS's render thread has.
    double progress = time;
    if (options.runBackwards) inDefaultFloatMode([&] { progress = 1.0 - time; });
    // Written as a negated test because each comparison with NaN is false, so NaN lands here too.
    if (!(progress >= 0.0)) return 0.0;
    if (progress > 1.0) return 1.0;
    return progress;
}

float coreProgress(float t, const TransitionOptions& options)
{
    return hostProgress(transitionProgress(t, options));
}

SceneGains sceneGains(float t, const TransitionOptions& options)
{
    const media::Gains gains = media::soundGains(media::AudioMode::Follow, transitionProgress(t, options));
    const float clipA = static_cast<float>(gains.a);
    const float clipB = static_cast<float>(gains.b);
    // Gains are computed per clip but returned per scene; swapped, scene a plays clip B.
    return options.swapScenes ? SceneGains{clipB, clipA} : SceneGains{clipA, clipB};
}

}  // namespace tubeoff::obs
