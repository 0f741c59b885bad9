// The number of jobs mix takes: by default one per processor the process may run on, so
// a run confined by taskset to two processors takes two; --jobs overrides it; either way
// no more than the memory budget holds, as for a preview.
#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

// The first count processors this test may run on, as taskset -c takes them.
std::string firstProcessors(int count)
{
    cpu_set_t own;
    if (::sched_getaffinity(0, sizeof own, &own) != 0) throw std::runtime_error("sched_getaffinity failed");
    std::string list;
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < count; ++cpu) {
        if (!CPU_ISSET(cpu, &own)) continue;
        list += (found++ == 0 ? "" : ",") + std::to_string(cpu);
    }
    return list;
}

RunResult runOn(const std::string& processors, const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all = {"-c", processors, TUBEOFF_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(TUBEOFF_TASKSET_PATH, all, folder);
}

TEST(MixJobs, ADefaultOfOnePerProcessorTheProcessMayRunOn)
{
    const std::string two = firstProcessors(2);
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
        std::vector<std::string> args = mix;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = runOn(two, args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(reportedJobs(run), c.jobs) << run.err.substr(0, 400);
    }
}

void makeReorderedClip(const std::string& name, const std::string& folder)
{
    const std::string source = name == "ordered_a.mp4" ? "testsrc2=s=160x120:r=25:d=2" : "mandelbrot=s=160x120:r=25";
    runFfmpeg({"-f", "lavfi", "-i", source, "-t", "2", "-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p", name},
              folder);
}

// One processor gives one job and a decoder on one thread; many give many jobs and
// decoders whose frame threads hand frames back later (H.264 with B-frames, reordered).
// Either way each output frame is made of the same clip frames, so the frames match.
TEST(MixJobs, OneProcessorAndManyMakeTheSameFrames)
{
    const std::string a = madeClip("ordered_a.mp4", makeReorderedClip);
    const std::string b = madeClip("ordered_b.mp4", makeReorderedClip);
    ScratchFolder folder;
    const std::vector<std::string> mix = {"mix", a, b, "-o", "out.mkv", "--vcodec", "ffv1", "--pix-fmt", "bgr0",
                                          "--copy", "never", "--duration", "1", "-v", "-y"};
    const RunResult many = runTubeoff(mix, folder.path());
    ASSERT_EQ(many.exitCode, 0) << many.err;
    if (reportedJobs(many) < 2) GTEST_SKIP() << "fewer than two processors here: " << many.err.substr(0, 200);
    const std::vector<std::string> manyFrames = frameDigests(folder.file("out.mkv"), folder.path());

    const RunResult one = runOn(firstProcessors(1), mix, folder.path());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(reportedJobs(one), 1) << one.err.substr(0, 400);
    const std::vector<std::string> oneFrames = frameDigests(folder.file("out.mkv"), folder.path());
    ASSERT_EQ(oneFrames.size(), 75u);
    EXPECT_EQ(oneFrames, manyFrames);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

void makeClip720(const std::string& name, const std::string& folder)
{
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=1280x720:r=25:d=1", "-c:v", "ffv1", name}, folder);
}

TEST(MixJobs, NoMoreThanTheMemoryBudgetHolds)
{
    if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    const std::string clip = madeClip("720.mkv", makeClip720);
    // 1.2 GB of data (ulimit -d): a budget of 900 MB, which 200 jobs of 1280x720 frames
    // exceed many times over and two fit.
    const struct {
        const char* jobs;
        bool lowered;
    } cases[] = {{"200", true}, {"2", false}};
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::vector<std::string> mix = {"mix", clip, clip, "-o", "out.mkv", "--vcodec", "ffv1",
                                              "--duration", "0.2", "--jobs", c.jobs, "-v"};
        std::vector<std::string> shell = {"-c", "ulimit -d 1200000 && exec \"$0\" \"$@\"", TUBEOFF_CLI_PATH};
        shell.insert(shell.end(), mix.begin(), mix.end());
        const RunResult run = runProgram("/bin/sh", shell, folder.path());
        const std::string note = std::string("jobs instead of ") + c.jobs + ": each needs about";
        EXPECT_EQ(run.err.find(note) != std::string::npos, c.lowered) << c.jobs << ": " << run.err.substr(0, 600);
        if (c.lowered) {
            EXPECT_LT(reportedJobs(run), 200) << run.err.substr(0, 600);
            EXPECT_GE(reportedJobs(run), 2) << run.err.substr(0, 600);
        } else {
            EXPECT_EQ(reportedJobs(run), 2) << run.err.substr(0, 600);
        }
        // FFmpeg's own memory lies outside the estimate: a run that still runs out of it
        // fails whole, leaving nothing.
        if (run.exitCode != 0) {
            EXPECT_FALSE(std::filesystem::exists(folder.file("out.mkv"))) << run.err;
        }
    }
}

}  // namespace
}  // namespace tubeoff::testing
