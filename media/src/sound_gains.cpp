/*
 * Maps a transition's progress to the gains of the outgoing and incoming sound, by a curve chosen
 * per mode.
 */
#include "tubeoff/sound_gains.h"

#include <cmath>

#include "tubeoff/timeline.h"

namespace tubeoff::media {

namespace {
constexpr double kQuarterTurn = 1.5707963267948966;  // pi / 2
constexpr double kCutPoint = 0.5;
}  // namespace

Gains soundGains(AudioMode mode, double p)
{
    // Progress may run past 1, as the track's curve can end before the overlap does; unclamped,
    // the cosine would turn negative there.
    const double t = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
    switch (mode) {
    case AudioMode::Follow: {
        const double out = t < kCollapseEnd ? std::cos(kQuarterTurn * (t / kCollapseEnd)) : 0.0;
        const double in = t > kWarmupStart ? std::sin(kQuarterTurn * ((t - kWarmupStart) / (1.0 - kWarmupStart))) : 0.0;
        return {out, in};
    }
    case AudioMode::Crossfade: return {std::cos(kQuarterTurn * t), std::sin(kQuarterTurn * t)};
    case AudioMode::Cut: return t < kCutPoint ? Gains{1.0, 0.0} : Gains{0.0, 1.0};
    case AudioMode::None: break;
    }
    return {0.0, 0.0};
}

}  // namespace tubeoff::media
