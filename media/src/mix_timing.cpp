/*
 * Places the clips on the output's frame grid: it rounds their lengths to whole frames, settles
 * the transition's length and works out where each clip starts and how many frames it gives.
 * planSequence hands exactly two clips to planTiming, which alone allows an offset, and chains
 * longer sequences itself. Positions are added up in whole frames, so rounding errors do not pile
 * up from clip to clip. A request that cannot be met ends in a MediaError.
 */
#include "mix_timing.h"

#include <cmath>
#include <string>

namespace tubeoff::media {

namespace {

// From here on a double no longer holds every whole number, so a frame count could be off by one.
constexpr double kMaxExactWhole = 9007199254740992.0;  // 2^53

std::string secondsText(double value)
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

// The transition's frames: --frames, else --duration (default kDefaultDuration) on the grid.
std::int64_t transitionFrames(Rational fps, std::optional<double> duration, std::optional<std::int64_t> frames)
{
    if (frames) {
        if (*frames < 2) throw MediaError("--frames: the transition needs at least 2 frames");
        return *frames;
    }
    const double seconds = duration.value_or(kDefaultDuration);
    // Negated so that a NaN is refused too.
    if (!(seconds > 0.0)) throw MediaError("--duration: must be above 0 seconds");
    const auto count = gridFrames(seconds, fps);
    // 0.05 s at 25 fps is 1.25, which rounds to 1 frame and is refused. An empty count means the
    // product was not finite or was too large.
    if (!count || *count < 2) {
        throw MediaError("--duration " + secondsText(seconds) + " gives fewer than 2 frames at " + fpsText(fps) +
                         "; the transition needs at least 2");
    }
    return *count;
}

}  // namespace

std::optional<std::int64_t> gridFrames(double seconds, Rational fps)
{
    const double exact = seconds * static_cast<double>(fps.num) / static_cast<double>(fps.den);
    if (!std::isfinite(exact) || std::fabs(exact) >= kMaxExactWhole) return std::nullopt;
    // Halves go up: 1.5 s at 25 fps is 37.5 and becomes 38 frames.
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

    timing.transition = transitionFrames(request.fps, request.duration, request.frames);
    const double transitionSeconds = gridSeconds(timing.transition, request.fps);

    if (!request.offset) {
        // By default the transition ends with clip A: 100 frames and a transition of 20 put the
        // start of B at frame 80.
        timing.offset = timing.framesA - timing.transition;
    } else {
        const double offset = *request.offset;
        if (!std::isfinite(offset) || offset > request.durationA || offset < -request.durationA) {
            throw MediaError("--offset " + secondsText(offset) + ": outside " + clipA + ", which lasts " +
                             secondsText(request.durationA));
        }
        // Always has a value: the offset is no longer than clip A, whose own length was counted
        // above.
        const auto frames = gridFrames(std::fabs(offset), request.fps);
        // A negative offset counts back from A's end: with 100 frames at 25 fps, 1 s starts at
        // frame 25 and -1 s at frame 75. The sign bit also tells -0.0 from 0.0, so -0.0 means the
        // end itself.
        timing.offset = std::signbit(offset) ? timing.framesA - *frames : *frames;
    }
    if (timing.transition > timing.framesA) {
        throw MediaError(clipA + ": shorter (" + secondsText(gridSeconds(timing.framesA, request.fps)) +
                         ") than the transition (" + secondsText(transitionSeconds) + ")");
    }
    if (timing.transition > timing.framesB) {
        throw MediaError(clipB + ": shorter (" + secondsText(gridSeconds(timing.framesB, request.fps)) +
                         ") than the transition (" + secondsText(transitionSeconds) + ")");
    }
    // Catches what the range check in seconds lets through: an offset of 90 in a clip of 100
    // frames leaves no room for a transition of 20.
    if (timing.offset < 0 || timing.offset + timing.transition > timing.framesA) {
        throw MediaError("--offset: the transition (" + secondsText(transitionSeconds) + ") from " +
                         secondsText(gridSeconds(timing.offset, request.fps)) + " runs past the end of " + clipA +
                         " at " + secondsText(gridSeconds(timing.framesA, request.fps)));
    }
    timing.total = timing.offset + timing.framesB;
    return timing;
}

SequenceTiming planSequence(const SequenceRequest& request)
{
    const std::size_t n = request.lengths.size();
    if (n < 2 || request.names.size() != n) throw MediaError("a mix needs at least two clips");
    SequenceTiming timing;
    timing.fps = request.fps;
    timing.transition = transitionFrames(request.fps, request.duration, request.frames);
    const double transitionSeconds = gridSeconds(timing.transition, request.fps);
    // By default a still lasts as long as the transition plus kStillExtra.
    const double still = request.stillDuration.value_or(transitionSeconds + kStillExtra);
    if (!(still > 0.0) || !std::isfinite(still)) throw MediaError("--still-duration: must be above 0 seconds");
    std::vector<double> lengths;
    for (const std::optional<double>& length : request.lengths) lengths.push_back(length.value_or(still));

    if (n == 2) {
        TimingRequest pair;
        pair.durationA = lengths[0];
        pair.durationB = lengths[1];
        pair.fps = request.fps;
        pair.duration = request.duration;
        pair.frames = request.frames;
        pair.offset = request.offset;
        const MixTiming two = planTiming(pair, request.names[0], request.names[1]);
        timing.starts = {0, two.offset};
        // Clip A is cut where the transition ends: with an offset of 50 and a transition of 20 it
        // gives 70 frames, however long it is.
        timing.frames = {two.offset + two.transition, two.framesB};
        timing.total = two.total;
        return timing;
    }
    if (request.offset) throw MediaError("--offset: for two clips only; a sequence joins each clip's end to the next");
    std::int64_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto frames = gridFrames(lengths[i], request.fps);
        if (!frames || *frames < 1) {
            throw MediaError(request.names[i] + ": no frame on the output's grid at " + fpsText(request.fps));
        }
        // The first and last clips share one transition, those between them two. With a transition
        // of 20, a clip of 30 frames will do at either end but needs 40 in between, or its two
        // transitions would overlap.
        const std::int64_t joins = (i == 0 || i + 1 == n) ? 1 : 2;
        if (*frames < joins * timing.transition) {
            throw MediaError(request.names[i] + ": shorter (" + secondsText(gridSeconds(*frames, request.fps)) +
                             ") than " + (joins == 1 ? "the transition (" : "its two transitions (") +
                             secondsText(gridSeconds(joins * timing.transition, request.fps)) + ")");
        }
        timing.starts.push_back(start);
        timing.frames.push_back(*frames);
        // The next clip begins one transition before this one ends: three clips of 100 frames with
        // a transition of 20 start at 0, 80 and 160, for a total of 260.
        start += *frames - timing.transition;
    }
    timing.total = timing.starts.back() + timing.frames.back();
    return timing;
}

}  // namespace tubeoff::media
