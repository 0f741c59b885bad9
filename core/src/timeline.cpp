/*
 * Maps a progress value to a segment of the transition and draws that segment into the work area.
 * placeOf does the mapping; renderSegmentWith switches on its result to copy a clip, fill dark,
 * run the warm-up or compose a collapse stage. The public entry points wrap these two in the
 * default floating-point mode.
 */
#include "tubeoff/timeline.h"

#include <cmath>

#include "collapse/compositor.h"
#include "collapse/stages.h"
#include "dark_fill.h"
#include "end_copy.h"
#include "segment_dispatch.h"
#include "tubeoff/float_mode.h"
#include "warmup/warmup.h"

namespace tubeoff {

TimelinePlace placeOf(float progress)
{
    // Values outside 0..1 show the nearer clip unchanged, so no renderer ever sees them.
    if (progress == 0.0f || std::isnan(progress) || progress < 0.0f) return {Segment::Start, 0.0};
    if (progress >= 1.0f) return {Segment::End, 0.0};
    const double p = progress;
    // Both bounds are exclusive: p equal to kWarmupStart is already Warmup, and p equal to
    // kCollapseEnd goes on to the collapse stages with r = 1.
    if (p > kCollapseEnd && p < kWarmupStart) return {Segment::Dark, 0.0};
    if (p > kCollapseEnd) return {Segment::Warmup, 0.0};
    const double r = p / kCollapseEnd;
    // The tests run in rising order, so a stage includes its upper bound and the next begins just
    // past it.
    if (r <= kStage1End) return {Segment::Collapse1, r};
    if (r <= kStage2End) return {Segment::Collapse2, r};
    if (r <= kStage3End) return {Segment::Collapse3, r};
    return {Segment::Collapse4, r};
}

namespace {
// Null selects the reference renderer: compose and the warm-up case test for it.
const KernelSet* kernelsFor(Renderer renderer)
{
    return renderer == Renderer::Reference ? nullptr : &chosenKernels();
}

void compose(const WorkArea& work, const StageShapes& shapes, const KernelSet* kernels)
{
    if (kernels == nullptr) {
        composeTube(work, shapes.pic, shapes.trap, shapes.tone, shapes.s);
    } else {
        composeTubeFast(work, shapes.pic, shapes.trap, shapes.tone, shapes.s, *kernels);
    }
}
}  // namespace

// Every entry point computes under the default floating-point mode, whatever mode the
// calling thread has, and gives that mode back.
TimelinePlace classify(float progress)
{
    TimelinePlace place{Segment::Start, 0.0};
    inDefaultFloatMode([&] { place = placeOf(progress); });
    return place;
}

float hostProgress(double progress)
{
    // Negating >= sends NaN to 0 as well; progress < 0.0 would let it through.
    if (!(progress >= 0.0)) return 0.0f;
    if (progress > 1.0) return 1.0f;
    float nearest = 0.0f;
    // Rounding to nearest can reach 1: 1 - 1e-12 becomes 1.0f, which placeOf reports as End.
    inDefaultFloatMode([&] { nearest = static_cast<float>(progress); });
    return nearest;
}

void renderFrame(const WorkArea& work, float progress, Renderer renderer)
{
    inDefaultFloatMode([&] { renderSegmentWith(work, placeOf(progress), progress, kernelsFor(renderer)); });
}

// The warm-up draws from progress and collapse stages 1 to 3 from place.r, so both arguments must
// describe the same moment.
void renderSegment(const WorkArea& work, const TimelinePlace& place, float progress, Renderer renderer)
{
    inDefaultFloatMode([&] { renderSegmentWith(work, place, progress, kernelsFor(renderer)); });
}

void renderSegmentWith(const WorkArea& work, const TimelinePlace& place, float progress, const KernelSet* kernels)
{
    switch (place.segment) {
    case Segment::Start: copyEnd(work, work.sourceARow0); return;
    case Segment::End: copyEnd(work, work.sourceBRow0); return;
    // The last collapse stage is already fully dark, so its r goes unused.
    case Segment::Dark:
    case Segment::Collapse4: fillDark(work); return;
    case Segment::Warmup:
        if (kernels == nullptr) {
            renderWarmup(work, progress);
        } else {
            renderWarmupFast(work, progress, *kernels);
        }
        return;
    case Segment::Collapse1: compose(work, collapseStage1(work.width, work.height, place.r), kernels); return;
    case Segment::Collapse2: compose(work, collapseStage2(work.width, work.height, place.r), kernels); return;
    case Segment::Collapse3: compose(work, collapseStage3(work.width, work.height, place.r), kernels); return;
    }
}

const char* segmentName(Segment segment)
{
    switch (segment) {
    case Segment::Start: return "start";
    case Segment::End: return "end";
    case Segment::Dark: return "dark";
    case Segment::Warmup: return "warm-up";
    case Segment::Collapse1: return "collapse 1";
    case Segment::Collapse2: return "collapse 2";
    case Segment::Collapse3: return "collapse 3";
    case Segment::Collapse4: return "collapse 4";
    }
    return "?";
}

}  // namespace tubeoff
