// The rules every rendering of a whole transition shares: the progress of each frame,
// whatever rounding mode the caller left, and the ordered worker pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <set>
#include <stdexcept>
#include <thread>

#include "tubeoff/float_bits.h"
#include "tubeoff/sequence/frame_progress.h"
#include "tubeoff/sequence/ordered_workers.h"

namespace tubeoff::sequence {
namespace {

TEST(FrameProgress, IsTheDoubleQuotientRoundedToFloatUnderEveryCallerRoundingMode)
{
    for (const int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        // The smallest count is 2, because the quotient divides by count - 1.
        for (const std::int64_t count : {2, 3, 7, 49, 50, 1000, 1000000}) {
            // Counts up to 1000 are checked at every frame; a million is sampled in steps of 9973,
            // which gives 101 frames.
            for (std::int64_t k = 0; k < count; k += count > 1000 ? 9973 : 1) {
                // Computed before the mode is changed, so the reference is always rounded to
                // nearest.
                const float expected = static_cast<float>(static_cast<double>(k) / static_cast<double>(count - 1));
                ASSERT_EQ(std::fesetround(mode), 0);
                const float progress = frameProgress(k, count);
                // The mode is read before it is reset, and the assertions come after the reset, so
                // a failure cannot leave a changed rounding mode to later tests.
                const int after = std::fegetround();
                ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
                ASSERT_EQ(after, mode) << "the caller's mode is handed back";
                // Comparing bits is stricter than comparing values: it would also tell -0 from 0.
                ASSERT_EQ(bitsOfFloat(progress), bitsOfFloat(expected)) << k << " of " << count << ", mode " << mode;
            }
        }
    }
    EXPECT_EQ(frameProgress(0, 50), 0.0f);
    EXPECT_EQ(frameProgress(49, 50), 1.0f);
}

TEST(OrderedWorkers, ResultsComeInSubmissionOrderFromOneWorkerPerThread)
{
    for (const std::int32_t threads : {1, 3, 8}) {
        // These are declared before workers and so destroyed after it, because the factory running
        // on its threads refers to them.
        std::atomic<int> made{0};
        std::set<std::thread::id> ids;
        std::mutex idsMutex;
        OrderedWorkers<int, int> workers(threads, [&] {
            ++made;
            {
                // The factory runs on several threads at once and std::set is not synchronised, so
                // each insert needs the lock.
                std::lock_guard<std::mutex> lock(idsMutex);
                ids.insert(std::this_thread::get_id());
            }
            return [](int& job) {
                // Later jobs finish first now and then.
                if (job % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return job * job;
            };
        });
        constexpr int kJobs = 200;
        int taken = 0;
        for (int job = 0; job < kJobs; ++job) {
            workers.submit(job);
            // Taking results while submitting keeps at most 2 * threads jobs in flight; with 3
            // threads the seventh submission makes the loop take one.
            if (workers.inFlight() > 2 * threads) {
                EXPECT_EQ(workers.next(), taken * taken);
                ++taken;
            }
        }
        for (; taken < kJobs; ++taken) EXPECT_EQ(workers.next(), taken * taken);
        EXPECT_EQ(workers.inFlight(), 0);
        EXPECT_EQ(made.load(), threads);
        // As many distinct thread ids as factory calls means that no thread made two workers.
        EXPECT_EQ(static_cast<int>(ids.size()), threads);
    }
}

TEST(OrderedWorkers, AFailedJobIsRethrownAndACheckpointEndsAWait)
{
    OrderedWorkers<int, int> failing(2, [] {
        return [](int& job) {
            if (job == 3) throw std::runtime_error("job 3");
            return job;
        };
    });
    for (int job = 0; job < 6; ++job) failing.submit(job);
    // Results come in order, so jobs 0 to 2 are returned first and the fourth call throws. Jobs 4
    // and 5 are never collected, so failing is also destroyed with work left over.
    EXPECT_THROW(
        {
            for (int k = 0; k < 6; ++k) failing.next();
        },
        std::runtime_error);

    // No job submitted: only the checkpoint can end the wait.
    OrderedWorkers<int, int> idle(1, [] { return [](int& job) { return job; }; });
    int checks = 0;
    // next() calls the checkpoint repeatedly while it waits. The third call throws, and the
    // exception must leave next() without the checkpoint being called again.
    EXPECT_THROW(idle.next([&] {
        if (++checks == 3) throw std::logic_error("stop");
    }),
                 std::logic_error);
    EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace tubeoff::sequence
