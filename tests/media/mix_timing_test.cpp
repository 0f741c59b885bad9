// Where the transition sits on the output's grid, its errors, and the sound's gains.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mix_timing.h"

namespace tubeoff::media {
namespace {

// Checks the planning of a mix in whole output frames, then the per-frame values used inside a
// transition. Small builders make requests in seconds; planTiming handles two clips and
// planSequence a list, and the tables state the expected frame counts or fragments of the error
// message. The later tests sample transitionProgress, which maps a frame index to a position from
// 0 to 1, and soundGains, which maps such a position to one gain per clip.
struct TimingCase {
    const char* name;
    TimingRequest request;
    std::int64_t offset;
    std::int64_t transition;
    std::int64_t total;
};

// Sets only the lengths and the rate; duration, frames and offset stay at TimingRequest's own
// defaults, which the "default" and "fractional rate" rows rely on for their 2 s transition.
TimingRequest request(double a, double b, Rational fps)
{
    TimingRequest r;
    r.durationA = a;
    r.durationB = b;
    r.fps = fps;
    return r;
}

// Takes the request by value and overwrites all three options, so a nullopt here clears a field
// instead of keeping what it held.
TimingRequest with(TimingRequest r, std::optional<double> duration, std::optional<std::int64_t> frames,
                   std::optional<double> offset)
{
    r.duration = duration;
    r.frames = frames;
    r.offset = offset;
    return r;
}

TEST(MixTiming, PlacesTheTransitionOnTheGrid)
{
    const Rational pal{25, 1};
    const Rational ntsc{30000, 1001};
    // The expected numbers are offset, transition and total in frames. By default the offset is
    // A's frames less the transition: 250 - 50 = 200, and B's 250 frames from there give 450. A
    // negative offset counts back from A's end: 10 - 4 = 6 s, frame 150. 3.019 s is 75.475 frames,
    // so 75, while 0.1 s is 2.5 frames and becomes 3.
    const TimingCase cases[] = {
        // A 10 s and B 10 s at 25 fps, 2 s by default: the clips join end to start.
        {"default", request(10, 10, pal), 200, 50, 450},
        {"offset from the start", with(request(10, 10, pal), 1.0, std::nullopt, 3.0), 75, 25, 325},
        {"offset counted from the end", with(request(10, 10, pal), 1.0, std::nullopt, -4.0), 150, 25, 400},
        {"offset rounds to the nearest frame", with(request(10, 10, pal), 1.0, std::nullopt, 3.019), 75, 25, 325},
        {"frames instead of seconds", with(request(10, 6, pal), std::nullopt, 7, std::nullopt), 243, 7, 393},
        // 2 s at 29.97 fps is 59.94 frames: 60.
        {"fractional rate", request(10, 10, ntsc), 240, 60, 540},
        {"duration rounds half up", with(request(4, 4, pal), 0.1, std::nullopt, std::nullopt), 97, 3, 197},
        {"transition fills A", with(request(2, 3, pal), 2.0, std::nullopt, std::nullopt), 0, 50, 75},
        {"transition fills B", with(request(3, 1, pal), 1.0, std::nullopt, 0.0), 0, 25, 25},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MixTiming timing = planTiming(c.request, "a.mp4", "b.mp4");
        EXPECT_EQ(timing.offset, c.offset);
        EXPECT_EQ(timing.transition, c.transition);
        EXPECT_EQ(timing.total, c.total);
        // The output ends with B, whatever is left of A: in "transition fills B", A has 75 frames
        // but the total is 0 + 25.
        EXPECT_EQ(timing.total, timing.offset + timing.framesB);
    }
}

TEST(MixTiming, RefusesWhatDoesNotFit)
{
    const Rational pal{25, 1};
    struct ErrorCase {
        const char* name;
        TimingRequest request;
        std::vector<std::string> parts;
    };
    // 0.04 s at 25 fps is a single frame, below the minimum of 2. An offset of 9 s lies inside A,
    // but 9 + 2 = 11 s runs past its 10 s end, so that row expects a different message from the
    // one for 10.5.
    const ErrorCase cases[] = {
        {"zero duration", with(request(10, 10, pal), 0.0, std::nullopt, std::nullopt), {"--duration", "above 0"}},
        {"negative duration", with(request(10, 10, pal), -1.0, std::nullopt, std::nullopt), {"--duration"}},
        {"one frame", with(request(10, 10, pal), 0.04, std::nullopt, std::nullopt), {"--duration", "2 frames"}},
        {"one frame given", with(request(10, 10, pal), std::nullopt, 1, std::nullopt), {"--frames", "2 frames"}},
        {"A too short", with(request(1, 10, pal), 2.0, std::nullopt, std::nullopt), {"a.mp4", "shorter"}},
        {"B too short", with(request(10, 1.5, pal), 2.0, std::nullopt, std::nullopt), {"b.mp4", "shorter"}},
        {"offset past A", with(request(10, 10, pal), 1.0, std::nullopt, 10.5), {"--offset", "outside a.mp4"}},
        {"offset before A", with(request(10, 10, pal), 1.0, std::nullopt, -10.5), {"--offset", "outside a.mp4"}},
        {"transition runs past A", with(request(10, 10, pal), 2.0, std::nullopt, 9.0), {"--offset", "past the end"}},
        {"offset not a number", with(request(10, 10, pal), 1.0, std::nullopt, std::nan("")), {"--offset"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            planTiming(c.request, "a.mp4", "b.mp4");
            // Reached only when planTiming returns normally; without it a request wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const MediaError& error) {
            // Only fragments are compared, so a message may be reworded as long as it still names
            // the option or clip at fault.
            for (const std::string& part : c.parts) EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

// An empty length stands for a still picture. Names count from 1, so the second clip is "clip2" in
// the expected errors.
SequenceRequest sequence(std::vector<std::optional<double>> lengths, std::optional<double> duration)
{
    SequenceRequest r;
    r.lengths = std::move(lengths);
    for (std::size_t i = 0; i < r.lengths.size(); ++i) r.names.push_back("clip" + std::to_string(i + 1));
    r.fps = Rational{25, 1};
    r.duration = duration;
    return r;
}

TEST(MixSequence, JoinsEachClipsEndToTheNextsStart)
{
    const std::optional<double> still;
    // Each start is the previous start plus that clip's frames less one transition: 0 + 100 - 25 =
    // 75, then 75 + 75 - 25 = 125. Neighbours share their transition frames, so the total drops
    // one transition per join.
    const struct {
        const char* name;
        SequenceRequest request;
        std::vector<std::int64_t> starts;
        std::vector<std::int64_t> frames;
        std::int64_t total;
    } cases[] = {
        // 4 s + 3 s + 5 s at 25 fps, 1 s transitions: 100 + 75 + 125 - 2 * 25.
        {"three clips", sequence({4.0, 3.0, 5.0}, 1.0), {0, 75, 125}, {100, 75, 125}, 250},
        // A middle clip of exactly two transitions shows no frame of its own.
        {"middle clip all transition", sequence({2.0, 2.0, 2.0}, 1.0), {0, 25, 50}, {50, 50, 50}, 100},
        // A still lasts the transition plus 1 s by default: 2 s here, 3 s with --duration 2.
        {"still pictures", sequence({still, 4.0, still}, 1.0), {0, 25, 100}, {50, 100, 50}, 150},
        {"still after a longer transition", sequence({still, 4.0}, 2.0), {0, 25}, {75, 100}, 125},
        // Two clips keep the two-clip rules: A's frames run to the transition's end.
        {"two clips", sequence({10.0, 10.0}, 2.0), {0, 200}, {250, 250}, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SequenceTiming timing = planSequence(c.request);
        EXPECT_EQ(timing.starts, c.starts);
        EXPECT_EQ(timing.frames, c.frames);
        EXPECT_EQ(timing.total, c.total);
    }
    // An explicit still length replaces the default of transition plus 1 s: three stills of 75
    // frames less two joins of 25 make 175.
    SequenceRequest given = sequence({still, still, still}, 1.0);
    given.stillDuration = 3.0;
    EXPECT_EQ(planSequence(given).total, 3 * 75 - 2 * 25);
}

TEST(MixSequence, RefusesClipsTooShortForTheirJoinsAndAnOffset)
{
    SequenceRequest offset = sequence({4.0, 4.0, 4.0}, 1.0);
    offset.offset = 1.0;
    SequenceRequest still = sequence({std::nullopt, 4.0}, 1.0);
    still.stillDuration = 0.0;
    // The middle clip takes part in two joins and needs 2 * 25 = 50 frames; 1.96 s gives 49, one
    // too few. The last clip has one join, so its limit is 25 frames.
    const struct {
        const char* name;
        SequenceRequest request;
        std::vector<std::string> parts;
    } cases[] = {
        {"middle clip below two transitions", sequence({4.0, 1.96, 4.0}, 1.0), {"clip2", "its two transitions"}},
        {"last clip below one", sequence({4.0, 4.0, 0.5}, 1.0), {"clip3", "shorter", "the transition"}},
        {"offset with three clips", offset, {"--offset", "two clips"}},
        {"still of no length", still, {"--still-duration", "above 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            planSequence(c.request);
            ADD_FAILURE() << "accepted";
        } catch (const MediaError& error) {
            for (const std::string& part : c.parts) {
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
            }
        }
    }
}

TEST(MixTiming, ProgressRunsFromZeroToOneAsThePreviewDoes)
{
    // The index is divided by the frame count less one, so frame 49 of 50 lands on exactly 1. With
    // two frames there is no position in between.
    EXPECT_EQ(transitionProgress(0, 50), 0.0f);
    EXPECT_EQ(transitionProgress(49, 50), 1.0f);
    EXPECT_EQ(transitionProgress(17, 50), static_cast<float>(17.0 / 49.0));
    EXPECT_EQ(transitionProgress(1, 2), 1.0f);
}

TEST(SoundGains, FollowFadesOverTheCollapseAndTheWarmUpAndIsSilentBetween)
{
    EXPECT_DOUBLE_EQ(soundGains(AudioMode::Follow, 0.0).a, 1.0);
    EXPECT_DOUBLE_EQ(soundGains(AudioMode::Follow, 0.0).b, 0.0);
    EXPECT_DOUBLE_EQ(soundGains(AudioMode::Follow, 1.0).a, 0.0);
    EXPECT_DOUBLE_EQ(soundGains(AudioMode::Follow, 1.0).b, 1.0);
    // 1/64 is exact in binary, so the sum gathers no rounding error and the loop really ends on p
    // = 1.
    for (double p = 0.0; p <= 1.0; p += 1.0 / 64) {
        const Gains g = soundGains(AudioMode::Follow, p);
        // The boundary itself belongs to the silence: A must be exactly 0 at kCollapseEnd, and B
        // exactly 0 up to and including kWarmupStart, but both must be audible everywhere else.
        if (p >= kCollapseEnd) {
            EXPECT_EQ(g.a, 0.0) << p;
        } else {
            EXPECT_GT(g.a, 0.0) << p;
        }
        if (p <= kWarmupStart) {
            EXPECT_EQ(g.b, 0.0) << p;
        } else {
            EXPECT_GT(g.b, 0.0) << p;
        }
    }
    // No step where a fade meets the silence.
    EXPECT_LT(soundGains(AudioMode::Follow, kCollapseEnd - 1e-9).a, 1e-6);
    // The 1/64 steps above are too coarse to reveal a small jump at the boundary, so this samples
    // just 1e-9 beyond it.
    EXPECT_LT(soundGains(AudioMode::Follow, kWarmupStart + 1e-9).b, 1e-6);
}

TEST(SoundGains, CrossfadeKeepsThePowerAndCutSwitchesInTheMiddle)
{
    for (double p = 0.0; p <= 1.0; p += 1.0 / 64) {
        const Gains g = soundGains(AudioMode::Crossfade, p);
        // Constant power means the squares add up to 1, not the gains; at equal gains each is
        // about 0.707.
        EXPECT_NEAR(g.a * g.a + g.b * g.b, 1.0, 1e-12) << p;
        const Gains cut = soundGains(AudioMode::Cut, p);
        // The loop hits p = 0.5 exactly at its 32nd step, which pins the middle itself to clip B.
        EXPECT_EQ(cut.a, p < 0.5 ? 1.0 : 0.0) << p;
        EXPECT_EQ(cut.b, p < 0.5 ? 0.0 : 1.0) << p;
    }
    EXPECT_DOUBLE_EQ(soundGains(AudioMode::Crossfade, 0.0).a, 1.0);
    // A tiny rounding residue is allowed at the end, where the start must match 1 to within a few
    // units in the last place.
    EXPECT_NEAR(soundGains(AudioMode::Crossfade, 1.0).a, 0.0, 1e-15);
}

}  // namespace
}  // namespace tubeoff::media
