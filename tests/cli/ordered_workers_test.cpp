// Items produced on many threads reach the consumer in order, once each, and the first
// failure stops the work.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "process/ordered_workers.h"

namespace tubeoff::cli {
namespace {

// Length and content both depend on the index, so swapped neighbours show up: item 10 holds four
// bytes of value 10, item 11 five bytes of value 11.
FrameResult tagged(std::int32_t index)
{
    FrameResult result;
    result.file.assign(static_cast<std::size_t>(index % 7) + 1, static_cast<std::uint8_t>(index));
    return result;
}

TEST(OrderedWorkers, ConsumesEveryItemOnceInOrder)
{
    // Runs from a single job, where order comes easily, to 64 jobs for 100 items.
    for (std::int32_t jobs : {1, 2, 5, 64}) {
        std::vector<std::int32_t> seen;
        produceInOrder(
            100, jobs, [](std::int32_t index) { return tagged(index); },
            [&](std::int32_t index, FrameResult&& result) {
                EXPECT_EQ(result.file, tagged(index).file);
                // The vector has no lock, so this relies on consumer calls not overlapping.
                seen.push_back(index);
            });
        ASSERT_EQ(seen.size(), 100u) << jobs << " jobs";
        for (std::int32_t i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(OrderedWorkers, ProducerFailureStopsTheWork)
{
    // Atomic because producers run on several threads at once; consumed is a plain integer because
    // the consumer is called for one item at a time.
    std::atomic<std::int32_t> produced{0};
    std::int32_t consumed = 0;
    EXPECT_THROW(produceInOrder(
                     1000, 4,
                     [&](std::int32_t index) {
                         ++produced;
                         if (index == 10) throw std::runtime_error("frame 10");
                         return tagged(index);
                     },
                     [&](std::int32_t, FrameResult&&) { ++consumed; }),
                 std::runtime_error);
    // Items 0 to 9 come before the failing one, so at most ten can be consumed in order.
    EXPECT_LE(consumed, 10);
    EXPECT_LT(produced.load(), 1000);  // the window ahead of the consumer is small
}

TEST(OrderedWorkers, ConsumerFailureStopsTheWork)
{
    std::atomic<std::int32_t> produced{0};
    EXPECT_THROW(produceInOrder(
                     1000, 3,
                     [&](std::int32_t index) {
                         ++produced;
                         return tagged(index);
                     },
                     [&](std::int32_t index, FrameResult&&) {
                         // The failure now comes from the consuming side and has to reach the
                         // caller and stop the producers too.
                         if (index == 5) throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
    EXPECT_LT(produced.load(), 1000);
}

}  // namespace
}  // namespace tubeoff::cli
