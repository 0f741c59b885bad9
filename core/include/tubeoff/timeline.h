#pragma once
// The transition timeline: which renderer draws a frame at a given progress, and the
// portable entry that renders one frame. The Windows module, the tests and the Linux
// tools all render through renderFrame.
//
// Each function here computes under the default floating-point mode (round to nearest,
// subnormals kept, exceptions masked) whatever mode the calling thread has set, and
// hands the caller's mode back unchanged: a host's rounding or flush-to-zero setting
// never reaches the bytes.
#include "tubeoff/work_area.h"

namespace tubeoff {

enum class Segment {
    Start,       // clip A unchanged
    End,         // clip B unchanged
    Dark,        // black
    Warmup,      // clip B warming up
    Collapse1,   // shrinking and dimming
    Collapse2,   // whitening into a band
    Collapse3,   // flaring band
    Collapse4,   // black, end of the collapse
};

struct TimelinePlace {
    Segment segment;
    double r;  // segment time progress / 0.275; set for the collapse stages only, 0 otherwise
};

// Timeline constants, doubles nearest the decimals.
inline constexpr double kCollapseEnd = 0.275;
inline constexpr double kWarmupStart = 0.725;

// First matching rule decides: 0, NaN or below 0 is the start; 1 or above is the end;
// then dark, warm-up and the four collapse stages by r.
TimelinePlace classify(float progress);

// Straightforward per-pixel formulas, or the optimised renderers that give the same bytes.
enum class Renderer { Fast, Reference };

// Renders the working rectangle of the output frame for one progress value.
// Writes only the rectangle's bytes; reads only the sources; keeps nothing.
void renderFrame(const WorkArea& work, float progress, Renderer renderer = Renderer::Fast);

// What renderFrame does after classify: draws `place` with its segment's renderer.
// Callers that choose the segment themselves (to check a classification) use it directly.
void renderSegment(const WorkArea& work, const TimelinePlace& place, float progress,
                   Renderer renderer = Renderer::Fast);

// The 32-bit float the core draws for a host's position (a double, as frei0r and OBS hand
// it): the position itself inside 0..1, rounded to nearest; otherwise the clip the position
// shows (below 0 and NaN clip A, above 1 clip B), so no out-of-range double is narrowed.
float hostProgress(double progress);

const char* segmentName(Segment segment);

}  // namespace tubeoff
