#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/timeline.h"

namespace tubeoff {
namespace {

TEST(Timeline, ClassifiesWorkedValues)
{
    EXPECT_EQ(classify(0.1f).segment, Segment::Collapse1);
    EXPECT_EQ(classify(0.17f).segment, Segment::Collapse2);
    EXPECT_EQ(classify(0.17f).r, 0.6181818246841431);
    EXPECT_EQ(classify(0.2f).segment, Segment::Collapse3);
    EXPECT_EQ(classify(0.25f).segment, Segment::Collapse4);
    EXPECT_EQ(classify(0.5f).segment, Segment::Dark);
    EXPECT_EQ(classify(0.8f).segment, Segment::Warmup);
    EXPECT_EQ(classify(std::nanf("")).segment, Segment::Start);
    EXPECT_EQ(classify(-std::numeric_limits<float>::infinity()).segment, Segment::Start);
    EXPECT_EQ(classify(std::numeric_limits<float>::infinity()).segment, Segment::End);
}

}  // namespace
}  // namespace tubeoff
