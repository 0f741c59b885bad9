// The number of jobs mix takes by default: one per processor the process may run on, so
// a run confined by taskset to two processors takes two; --jobs overrides it.
#include <gtest/gtest.h>

#include <sched.h>

#include "mix_clips.h"
#include "run_tool.h"

namespace tubeoff::testing {
namespace {

void makeTinyClip(const std::string& name, const std::string& folder)
{
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=32x24:r=25:d=1", "-c:v", "ffv1", name}, folder);
}

// The job count mix --verbose reports, or -1 when it reports none.
int reportedJobs(const RunResult& run)
{
    const std::string mark = "tubeoff: mix: ";
    const std::size_t at = run.err.find(mark);
    if (at == std::string::npos) return -1;
    return std::stoi(run.err.substr(at + mark.size()));
}

TEST(MixJobs, ADefaultOfOnePerProcessorTheProcessMayRunOn)
{
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    std::string two;
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &own)) continue;
        two += (found++ == 0 ? "" : ",") + std::to_string(cpu);
    }
    const std::string clip = madeClip("tiny.mkv", makeTinyClip);
    ScratchFolder folder;
    const std::vector<std::string> mix = {"mix", clip, clip, "-o", "out.mkv", "--duration", "0.4", "-v", "-y"};
    const RunResult free = runTubeoff(mix, folder.path());
    ASSERT_EQ(free.exitCode, 0) << free.err;
    if (reportedJobs(free) < 2) GTEST_SKIP() << "fewer than two processors here: " << free.err.substr(0, 200);

    struct Case {
        std::vector<std::string> extra;
        int jobs;
    };
    for (const Case& c : {Case{{}, 2}, Case{{"--jobs", "3"}, 3}}) {
        std::vector<std::string> args = {"-c", two, TUBEOFF_CLI_PATH};
        args.insert(args.end(), mix.begin(), mix.end());
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = runProgram(TUBEOFF_TASKSET_PATH, args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(reportedJobs(run), c.jobs) << run.err.substr(0, 400);
    }
}

}  // namespace
}  // namespace tubeoff::testing
