/*
 * Checks how a progress float is sorted into a timeline segment and how the r returned with it
 * becomes a stage time s. classify gives both segment and r, and the stage time functions take
 * that r, so the segment has to be known before the right function can be picked. Most cases sit
 * in local tables that one loop walks, with the progress value added to the failure trace. Nearly
 * all doubles are compared exactly, so a regrouped or single-precision calculation can fail here
 * even when its result looks the same in print.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "collapse/stages.h"
#include "tubeoff/float_bits.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"

namespace tubeoff {
namespace {

TEST(Timeline, ClassifiesWorkedValues)
{
    EXPECT_EQ(classify(0.1f).segment, Segment::Collapse1);
    EXPECT_EQ(classify(0.17f).segment, Segment::Collapse2);
    // The expected r carries the rounding of the float: 0.17f is really about 0.1700000018, and
    // dividing that by 0.275 gives 0.61818182468, not the 0.61818181818 that an exact 0.17 would
    // give.
    EXPECT_EQ(classify(0.17f).r, 0.6181818246841431);
    EXPECT_EQ(classify(0.2f).segment, Segment::Collapse3);
    EXPECT_EQ(classify(0.25f).segment, Segment::Collapse4);
    EXPECT_EQ(classify(0.5f).segment, Segment::Dark);
    EXPECT_EQ(classify(0.8f).segment, Segment::Warmup);
    EXPECT_EQ(classify(std::nanf("")).segment, Segment::Start);
    EXPECT_EQ(classify(-std::numeric_limits<float>::infinity()).segment, Segment::Start);
    EXPECT_EQ(classify(std::numeric_limits<float>::infinity()).segment, Segment::End);
}


// The floats on either side of each timeline boundary, by their exact values.
TEST(Timeline, BoundaryFloatsFallOnTheirSides)
{
    struct Case {
        float progress;
        // The float's value widened to double, which shows on which side of the decimal boundary
        // it fell.
        double exact;
        Segment segment;
    };
    // Rounding decides which neighbour is needed. 0.1925f is stored as 0.192499995, below the
    // boundary, so it still belongs to Collapse2 and its partner is the next float up. The other
    // four literals round upwards, so each of them already opens the later segment and its partner
    // is the next float down.
    const Case cases[] = {
        {0.275f, 0.2750000059604645, Segment::Dark},
        {std::nextafter(0.275f, 0.0f), 0.2749999761581421, Segment::Collapse4},
        {0.725f, 0.7250000238418579, Segment::Warmup},
        {std::nextafter(0.725f, 0.0f), 0.7249999642372131, Segment::Dark},
        {0.15125f, 0.15125000476837158, Segment::Collapse2},
        {std::nextafter(0.15125f, 0.0f), 0.1512499898672104, Segment::Collapse1},
        {0.1925f, 0.19249999523162842, Segment::Collapse2},
        {std::nextafter(0.1925f, 1.0f), 0.1925000101327896, Segment::Collapse3},
        {0.23375f, 0.23375000059604645, Segment::Collapse4},
        {std::nextafter(0.23375f, 0.0f), 0.23374998569488525, Segment::Collapse3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeProgress(c.progress));
        // Confirms the row's premise first: if the literal were a different float, the segment
        // check would say nothing about the boundary.
        EXPECT_EQ(static_cast<double>(c.progress), c.exact);
        EXPECT_EQ(classify(c.progress).segment, c.segment);
    }
}

// Segment and stage times where they are known exactly; s from the selected stage.
TEST(Timeline, SegmentAndStageTimes)
{
    struct Case {
        float progress;
        Segment segment;
        // Progress as a fraction of the 0.275 that the four collapse stages span.
        double r;
        // Progress within the one stage: for 0.17f, r is 0.6181818, and (0.6181818 - 0.55) / 0.15
        // gives 0.4545455.
        double s;
    };
    const Case cases[] = {
        {0.1512499898672104f, Segment::Collapse1, 0.5499999631534923, 0.9999999330063496},
        {0.15125000476837158f, Segment::Collapse2, 0.550000017339533, 1.1559688613734435e-07},
        {0.17f, Segment::Collapse2, 0.6181818246841431, 0.4545454978942871},
        {0.19249999523162842f, Segment::Collapse2, 0.6999999826604669, 0.9999998844031132},
        {0.1925000101327896f, Segment::Collapse3, 0.7000000368465076, 2.456433841520796e-07},
        {0.23374998569488525f, Segment::Collapse3, 0.8499999479814009, 0.9999996532093394},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeProgress(c.progress));
        const TimelinePlace place = classify(c.progress);
        // Stops at a wrong segment, because r would then be fed to another stage's time function.
        ASSERT_EQ(place.segment, c.segment);
        EXPECT_EQ(place.r, c.r);
        // The last branch takes whatever is not stage 1 or 2, so the table may hold rows of the
        // first three stages only.
        const double s = c.segment == Segment::Collapse1   ? stage1Time(place.r)
                         : c.segment == Segment::Collapse2 ? stage2Time(place.r)
                                                           : stage3Time(place.r);
        EXPECT_EQ(s, c.s);
    }
    // The last float below 0.275 is in stage 4 with r just below 1.
    const TimelinePlace last = classify(std::nextafter(0.275f, 0.0f));
    EXPECT_EQ(last.segment, Segment::Collapse4);
    // The float lies about 2.4e-8 below 0.275, which puts r about 8.67e-8 below 1.
    EXPECT_GT(last.r, 0.9999999133);
    EXPECT_LT(last.r, 0.9999999134);
}

// Each stage's end in r gives s = 1 exactly; only stage 2 limits s beyond its end.
TEST(Timeline, StageTimesAtTheirEnds)
{
    EXPECT_EQ(stage1Time(0.55), 1.0);
    EXPECT_EQ(stage2Time(0.7), 1.0);
    EXPECT_EQ(stage3Time(0.85), 1.0);
    EXPECT_EQ(stage2Time(0.55), 0.0);
    EXPECT_EQ(stage3Time(0.7), 0.0);
    EXPECT_EQ(stage2Time(0.85), 1.0);
    EXPECT_EQ(stage2Time(1.0), 1.0);
    // Stage 1 and stage 3 times run past 1 when r lies beyond their stage, so a caller must choose
    // the function by segment.
    EXPECT_GT(stage1Time(0.7), 1.0);
    EXPECT_GT(stage3Time(1.0), 1.0);
}

// Every other value by segment, values outside 0..1 included: below 0 shows clip A as at
// 0, above 1 shows clip B as at 1, and any NaN shows clip A.
TEST(Timeline, ClassificationTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float progress;
        Segment segment;
    };
    // The two bit patterns are NaNs with other payloads, one with its sign bit set and one
    // signalling. The smallest positive float already counts as Collapse1, so Start ends at zero
    // itself, and only 1 and above is End.
    const Case cases[] = {
        {0.0f, Segment::Start},
        {-0.0f, Segment::Start},
        {std::numeric_limits<float>::quiet_NaN(), Segment::Start},
        {floatFromBits(0xFFC00001u), Segment::Start},
        {floatFromBits(0x7F800001u), Segment::Start},
        {-inf, Segment::Start},
        {-1.0f, Segment::Start},
        {-std::numeric_limits<float>::denorm_min(), Segment::Start},
        {-std::numeric_limits<float>::max(), Segment::Start},
        {std::numeric_limits<float>::denorm_min(), Segment::Collapse1},
        {0.1f, Segment::Collapse1},
        {0.15f, Segment::Collapse1},
        {0.16f, Segment::Collapse2},
        {0.2f, Segment::Collapse3},
        {0.25f, Segment::Collapse4},
        {0.3f, Segment::Dark},
        {0.5f, Segment::Dark},
        {0.72f, Segment::Dark},
        {0.8f, Segment::Warmup},
        {std::nextafter(1.0f, 0.0f), Segment::Warmup},
        {1.0f, Segment::End},
        {std::nextafter(1.0f, 2.0f), Segment::End},
        {1.5f, Segment::End},
        {std::numeric_limits<float>::max(), Segment::End},
        {inf, Segment::End},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeProgress(c.progress));
        const TimelinePlace place = classify(c.progress);
        EXPECT_EQ(place.segment, c.segment) << segmentName(place.segment);
        // Taken from the expected segment, so a misplaced value is also held to the r rule of the
        // segment it should be in.
        const bool collapse = c.segment == Segment::Collapse1 || c.segment == Segment::Collapse2 ||
                              c.segment == Segment::Collapse3 || c.segment == Segment::Collapse4;
        if (collapse) {
            // Holds even for the smallest positive float, whose r must not underflow to 0.
            EXPECT_GT(place.r, 0.0);
            EXPECT_LE(place.r, 1.0);
        } else {
            // Outside the four collapse stages r stays 0, during Warmup too, so it cannot serve as
            // a time there.
            EXPECT_EQ(place.r, 0.0);
        }
    }
}

}  // namespace
}  // namespace tubeoff
