// The number of jobs a run may take from the memory there is: as many as asked while they
// fit, fewer when they do not, an error naming the sizes when not even one does.
#include <gtest/gtest.h>

#include "cli_error.h"
#include "process/memory_budget.h"

namespace tubeoff::cli {
namespace {

TEST(JobsWithinBudget, FollowTheRoomLeftBesideTheFixedNeeds)
{
    const MemoryNeeds needs{100, 50};
    const pictures::PictureSize size{640, 480};
    const struct {
        std::int32_t wanted;
        std::uint64_t budget;
        std::int32_t jobs;
    } cases[] = {
        {8, 100 + 8 * 50, 8}, {8, 100 + 8 * 50 - 1, 7}, {8, 100 + 3 * 50 + 49, 3}, {1, 150, 1}, {15, 150, 1},
        {4, UINT64_MAX, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobsWithinBudget(c.wanted, needs, {c.budget, "test"}, size), c.jobs)
            << c.wanted << " wanted, budget " << c.budget;
    }
    for (std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{99}, std::uint64_t{149}}) {
        try {
            jobsWithinBudget(4, needs, {budget, "the test's limit"}, size);
            ADD_FAILURE() << "budget " << budget << " accepted";
        } catch (const CliError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("not enough memory for frames of 640x480"), std::string::npos) << message;
            EXPECT_NE(message.find("(the test's limit)"), std::string::npos) << message;
        }
    }
}

TEST(JobsWithinBudget, TheLargestFramesOnAMachineOfManyCoresGetFewerJobs)
{
    // 15 cores and 23 GB: one job per core would ask for far more than there is.
    const MemoryNeeds needs = memoryNeeds({16384, 16384}, {{16384, 16384}}, true);
    const MemoryBudget budget{std::uint64_t{23} * 1000 * 1000 * 1000 / 4 * 3, "3/4 of the available memory"};
    const std::int32_t jobs = jobsWithinBudget(15, needs, budget, {16384, 16384});
    EXPECT_GE(jobs, 1);
    EXPECT_LT(jobs, 15);
    EXPECT_LE(needs.fixed + static_cast<std::uint64_t>(jobs) * needs.perJob, budget.bytes);
    // Each job holds at least its frame memory and its picture, 3 bytes a pixel each.
    EXPECT_GT(needs.perJob, std::uint64_t{16384} * 16384 * (3 + 3));
}

}  // namespace
}  // namespace tubeoff::cli
