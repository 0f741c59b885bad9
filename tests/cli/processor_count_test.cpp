// The default number of jobs: the processors of the affinity mask, lowered to the tightest
// CPU quota (cpu.max) of the control group and the groups above it.
#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "process/processor_count.h"

namespace tubeoff::cli {
namespace {

namespace fs = std::filesystem;

TEST(ProcessorCount, AQuotaGivesItsProcessorsRoundedUp)
{
    const struct {
        const char* line;
        std::int64_t processors;
    } cases[] = {
        {"max 100000", 0},       {"200000 100000", 2}, {"150000 100000", 2}, {"50000 100000", 1},
        {"100000 100000\n", 1},  {"1 100000", 1},      {"", 0},              {"abc 100000", 0},
        {"100000 0", 0},         {"-5 100000", 0},     {"100000x 100000", 0}, {"100000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(processorsInQuota(c.line), c.processors) << "'" << c.line << "'";
}

class ControlGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = fs::temp_directory_path() / "tubeoff-cgroup-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    void quota(const std::string& group, const std::string& line)
    {
        fs::create_directories(root / group);
        std::ofstream(root / group / "cpu.max") << line << "\n";
    }
    fs::path root;
};

TEST_F(ControlGroups, TheTightestQuotaOnTheWayToTheRootCounts)
{
    quota("a", "300000 100000");
    quota("a/b", "max 100000");
    quota("a/b/c", "150000 100000");
    fs::create_directories(root / "a/b/c/d");
    EXPECT_EQ(controlGroupProcessors(root, "/a/b"), 3);
    EXPECT_EQ(controlGroupProcessors(root, "/a/b/c"), 2);
    EXPECT_EQ(controlGroupProcessors(root, "/a/b/c/d"), 2);  // no cpu.max of its own
    EXPECT_EQ(controlGroupProcessors(root, "/"), 0);
    EXPECT_EQ(controlGroupProcessors(root, "/elsewhere"), 0);
    // A group outside this namespace: only the root seen here is known.
    EXPECT_EQ(controlGroupProcessors(root, "/../../a/b/c"), 0);
    // A container's own group is the root it sees.
    quota("", "50000 100000");
    EXPECT_EQ(controlGroupProcessors(root, "/a/b/c"), 1);
    EXPECT_EQ(controlGroupProcessors(root, "/../../x"), 1);
}

TEST(ProcessorCount, FollowsTheAffinityMask)
{
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::int32_t onOne = usableProcessors();
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(onOne, 1);
    EXPECT_GE(usableProcessors(), 1);
    EXPECT_LE(usableProcessors(), CPU_COUNT(&before));
}

}  // namespace
}  // namespace tubeoff::cli
