// Floats to bit patterns and back, and the text that names a progress value in messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tubeoff/float_bits.h"
#include "tubeoff/progress_text.h"

namespace tubeoff {
namespace {

TEST(FloatBits, KeepsEveryPatternIncludingSignsAndNanPayloads)
{
    const struct {
        float value;
        std::uint32_t bits;
    } known[] = {
        {0.0f, 0x00000000u}, {-0.0f, 0x80000000u}, {1.0f, 0x3F800000u}, {0.17f, 0x3E2E147Bu},
        {std::numeric_limits<float>::denorm_min(), 0x00000001u},
        {-std::numeric_limits<float>::infinity(), 0xFF800000u},
    };
    for (const auto& k : known) {
        EXPECT_EQ(bitsOfFloat(k.value), k.bits) << k.value;
        EXPECT_EQ(bitsOfFloat(floatFromBits(k.bits)), k.bits);
    }
    // NaNs compare unequal to themselves, so only their bits show that nothing was lost.
    for (std::uint32_t nan : {0x7F800001u, 0x7FC00000u, 0xFFC00001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(bitsOfFloat(floatFromBits(nan)), nan) << std::hex << nan;
    }
    EXPECT_EQ(bitsHex(0.17f), "3e2e147b");
    EXPECT_EQ(bitsHex(floatFromBits(0x0000000Au)), "0000000a");
}

TEST(ProgressText, NamesTheValueItsBitsAndItsSegment)
{
    EXPECT_EQ(describeProgress(0.17f), "progress 0.170000002 (bits 3e2e147b, collapse 2)");
    EXPECT_EQ(describeProgress(-0.0f), "progress -0 (bits 80000000, start)");
    EXPECT_EQ(describeProgress(0.8f), "progress 0.800000012 (bits 3f4ccccd, warm-up)");
}

}  // namespace
}  // namespace tubeoff
