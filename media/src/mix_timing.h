#pragma once
// Where the transition sits on the output's frame grid, and the sound's gains across it.
//
// The output is clip A's grid frames 0 .. offset-1, then the N transition frames, then
// clip B's grid frames N onwards: offset + (B's grid frames) frames in all. Transition
// frame k shows A's grid frame offset + k and B's grid frame k at the progress frame k
// of N shows in every sequence of frames (tubeoff/sequence/frame_progress.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tubeoff/mix.h"
#include "tubeoff/sound_gains.h"
#include "tubeoff/sequence/frame_progress.h"

namespace tubeoff::media {

// Frames of a clip lasting `seconds` on the grid: seconds * fps rounded to the nearest
// whole number (halves up); nullopt when not finite or beyond 2^53.
std::optional<std::int64_t> gridFrames(double seconds, Rational fps);

struct TimingRequest {
    double durationA = 0.0;  // seconds
    double durationB = 0.0;
    Rational fps;
    std::optional<double> duration;      // transition length in seconds
    std::optional<std::int64_t> frames;  // or in frames
    std::optional<double> offset;        // seconds into A, negative from A's end
};

struct MixTiming {
    Rational fps;
    std::int64_t framesA = 0;     // A's grid frames
    std::int64_t framesB = 0;     // B's grid frames
    std::int64_t offset = 0;      // output index of the first transition frame
    std::int64_t transition = 0;  // N, at least 2
    std::int64_t total = 0;       // output frames
};

// Checks the request against the clips; throws MediaError naming the option or the clip
// (clipA, clipB as the user named them) that does not fit.
MixTiming planTiming(const TimingRequest& request, const std::string& clipA, const std::string& clipB);

// A sequence of clips: clip i shows its frames 0 .. frames[i]-1 at output indices
// starts[i] onwards; the transition between clip i and clip i+1 is their overlap, the
// last `transition` frames of i under the first of i+1. Two clips follow planTiming
// (A's frames run to the transition's end); more join each end to the next start.
struct SequenceRequest {
    std::vector<std::optional<double>> lengths;  // seconds of each clip's part; nullopt: a still picture
    std::vector<std::string> names;              // as the user named the clips
    Rational fps;
    std::optional<double> duration;
    std::optional<std::int64_t> frames;
    std::optional<double> offset;         // two clips only
    std::optional<double> stillDuration;  // default: the transition's length plus kStillExtra
};

inline constexpr double kStillExtra = 1.0;  // seconds a still shows beyond its transition

struct SequenceTiming {
    Rational fps;
    std::int64_t transition = 0;
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> frames;
    std::int64_t total = 0;
};

// Throws MediaError naming the option or the clip that does not fit.
SequenceTiming planSequence(const SequenceRequest& request);

// Progress of transition frame k of n, by the rule every sequence of frames follows.
inline float transitionProgress(std::int64_t k, std::int64_t n) { return sequence::frameProgress(k, n); }

// Seconds at output frame index on the grid.
double gridSeconds(std::int64_t index, Rational fps);

}  // namespace tubeoff::media
