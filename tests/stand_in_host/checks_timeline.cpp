// Which renderer the module picks for progress values at and next to every boundary of
// the timeline. The module's output must equal the output of the expected segment's
// renderer; where the segment on the other side of the boundary draws differently, the
// two outputs are also required to differ, so the check can tell the sides apart.
#include <string>

#include "checks.h"
#include "fault_report.h"
#include "frame_compare.h"
#include "segment_render.h"
#include "support/sweep.h"
#include "tubeoff/float_bits.h"

namespace tubeoff::host {

namespace {

struct Placement {
    std::uint32_t progressBits;
    const char* progressText;
    Segment expected;
    Segment otherSide;  // the segment across the nearest boundary
};

// Boundary floats: the float nearest each boundary and its neighbours. Collapse stage 4
// and the dark segment both draw black, so their boundary shows only as black.
constexpr Placement kPlacements[] = {
    {0x3E1AE147, "0.1512499898672104", Segment::Collapse1, Segment::Collapse2},
    {0x3E1AE148, "0.15125000476837158", Segment::Collapse2, Segment::Collapse1},
    {0x3E1AE149, "0.15125001966953278", Segment::Collapse2, Segment::Collapse1},
    {0x3E451EB7, "0.19249998033046722", Segment::Collapse2, Segment::Collapse3},
    {0x3E451EB8, "0.19249999523162842", Segment::Collapse2, Segment::Collapse3},
    {0x3E451EB9, "0.1925000101327896", Segment::Collapse3, Segment::Collapse2},
    {0x3E6F5C28, "0.23374998569488525", Segment::Collapse3, Segment::Collapse4},
    {0x3E6F5C29, "0.23375000059604645", Segment::Collapse4, Segment::Collapse3},
    {0x3E6F5C2A, "0.23375001549720764", Segment::Collapse4, Segment::Collapse3},
    {0x3E8CCCCC, "0.2749999761581421", Segment::Collapse4, Segment::Dark},
    {0x3E8CCCCD, "0.2750000059604645", Segment::Dark, Segment::Collapse4},
    {0x3E8CCCCE, "0.27500003576278687", Segment::Dark, Segment::Collapse4},
    {0x3F399999, "0.7249999642372131", Segment::Dark, Segment::Warmup},
    {0x3F39999A, "0.7250000238418579", Segment::Warmup, Segment::Dark},
    {0x3F39999B, "0.7250000834465027", Segment::Warmup, Segment::Dark},
    {0x3F7FFFFF, "0.99999994", Segment::Warmup, Segment::End},
    {0x00000001, "1.4e-45", Segment::Collapse1, Segment::Start},
    {0x3DCCCCCD, "0.1", Segment::Collapse1, Segment::Collapse1},
    {0x3E2E147B, "0.17", Segment::Collapse2, Segment::Collapse2},
    {0x3E4CCCCD, "0.2", Segment::Collapse3, Segment::Collapse3},
    {0x3E800000, "0.25", Segment::Collapse4, Segment::Collapse4},
    {0x3F000000, "0.5", Segment::Dark, Segment::Dark},
    {0x3F4CCCCD, "0.8", Segment::Warmup, Segment::Warmup},
    // Outside 0..1 the nearer clip shows unchanged.
    {0xBF800000, "-1", Segment::Start, Segment::Start},
    {0x80000001, "-1.4e-45", Segment::Start, Segment::Start},
    {0xFF800000, "-inf", Segment::Start, Segment::Start},
    {0x3F800001, "1.0000001", Segment::End, Segment::End},
    {0x40000000, "2", Segment::End, Segment::End},
    {0x7F800000, "+inf", Segment::End, Segment::End},
};

bool drawsBlack(Segment s)
{
    return s == Segment::Dark || s == Segment::Collapse4;
}

constexpr std::int32_t kW = 37;
constexpr std::int32_t kH = 29;
constexpr Rect kInner{3, 2, 29, 23};
constexpr std::uint64_t kSeed = 0x71AE11E;
}  // namespace

void checkTimeline(CheckLog& log, const LoadedModule& module)
{
    for (const Placement& p : kPlacements) {
        const float progress = floatFromBits(p.progressBits);
        const std::string what =
            std::string("progress ") + p.progressText + " (bits " + bitsHex(progress) + ") renders " + segmentName(p.expected);
        setActivity(what);
        HostFrames frames(kW, kH);
        frames.fillSeeded(kSeed);
        applyToFrames(module.applyEffect, frames, kInner, progress);
        const std::vector<std::uint8_t> want = renderSegment(kW, kH, kSeed, kInner, p.expected, progress);
        log.check(firstDifference(frames.outputBytes(), want, frames.stride()).empty(), what,
                  firstDifference(frames.outputBytes(), want, frames.stride()));

        const bool sidesDrawAlike = p.otherSide == p.expected || (drawsBlack(p.expected) && drawsBlack(p.otherSide));
        if (!sidesDrawAlike) {
            const std::vector<std::uint8_t> other = renderSegment(kW, kH, kSeed, kInner, p.otherSide, progress);
            log.check(other != want, std::string("  ... which differs from what ") + segmentName(p.otherSide) +
                                         " would draw there");
        }
    }
}

}  // namespace tubeoff::host
