#include "mix_timing.h"

#include <cmath>
#include <string>

namespace tubeoff::media {

namespace {

constexpr double kMaxExactWhole = 9007199254740992.0;  // 2^53
constexpr double kQuarterTurn = 1.5707963267948966;    // pi / 2
constexpr double kCutPoint = 0.5;

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

std::string fpsText(Rational fps)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6g fps", static_cast<double>(fps.num) / static_cast<double>(fps.den));
    return text;
}

}  // namespace

std::optional<std::int64_t> gridFrames(double seconds, Rational fps)
{
    const double exact = seconds * static_cast<double>(fps.num) / static_cast<double>(fps.den);
    if (!std::isfinite(exact) || std::fabs(exact) >= kMaxExactWhole) return std::nullopt;
    return static_cast<std::int64_t>(std::floor(exact + 0.5));
}

double gridSeconds(std::int64_t index, Rational fps)
{
    return static_cast<double>(index) * static_cast<double>(fps.den) / static_cast<double>(fps.num);
}

MixTiming planTiming(const TimingRequest& request, const std::string& clipA, const std::string& clipB)
{
    MixTiming timing;
    timing.fps = request.fps;
    const auto framesA = gridFrames(request.durationA, request.fps);
    const auto framesB = gridFrames(request.durationB, request.fps);
    if (!framesA || *framesA < 1) throw MediaError(clipA + ": no frame on the output's grid at " + fpsText(request.fps));
    if (!framesB || *framesB < 1) throw MediaError(clipB + ": no frame on the output's grid at " + fpsText(request.fps));
    timing.framesA = *framesA;
    timing.framesB = *framesB;

    if (request.frames) {
        timing.transition = *request.frames;
        if (timing.transition < 2) throw MediaError("--frames: the transition needs at least 2 frames");
    } else {
        const double duration = request.duration.value_or(kDefaultDuration);
        if (!(duration > 0.0)) throw MediaError("--duration: must be above 0 seconds");
        const auto frames = gridFrames(duration, request.fps);
        if (!frames || *frames < 2) {
            throw MediaError("--duration " + seconds(duration) + " gives fewer than 2 frames at " +
                             fpsText(request.fps) + "; the transition needs at least 2");
        }
        timing.transition = *frames;
    }
    const double transitionSeconds = gridSeconds(timing.transition, request.fps);

    if (!request.offset) {
        timing.offset = timing.framesA - timing.transition;
    } else {
        const double offset = *request.offset;
        if (!std::isfinite(offset) || offset > request.durationA || offset < -request.durationA) {
            throw MediaError("--offset " + seconds(offset) + ": outside " + clipA + ", which lasts " +
                             seconds(request.durationA));
        }
        const auto frames = gridFrames(std::fabs(offset), request.fps);
        timing.offset = std::signbit(offset) ? timing.framesA - *frames : *frames;
    }
    if (timing.transition > timing.framesA) {
        throw MediaError(clipA + ": shorter (" + seconds(gridSeconds(timing.framesA, request.fps)) +
                         ") than the transition (" + seconds(transitionSeconds) + ")");
    }
    if (timing.transition > timing.framesB) {
        throw MediaError(clipB + ": shorter (" + seconds(gridSeconds(timing.framesB, request.fps)) +
                         ") than the transition (" + seconds(transitionSeconds) + ")");
    }
    if (timing.offset < 0 || timing.offset + timing.transition > timing.framesA) {
        throw MediaError("--offset: the transition (" + seconds(transitionSeconds) + ") from " +
                         seconds(gridSeconds(timing.offset, request.fps)) + " runs past the end of " + clipA +
                         " at " + seconds(gridSeconds(timing.framesA, request.fps)));
    }
    timing.total = timing.offset + timing.framesB;
    return timing;
}

Gains soundGains(AudioMode mode, double p)
{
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
