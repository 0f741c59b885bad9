/*
 * Works out how many processors the process may keep busy from two sources, the scheduler's
 * affinity mask and the CPU quota of its control group. usableProcessors starts from the mask,
 * falls back on the C++ library's figure when the mask cannot be read, then lets a smaller quota
 * lower the result. The quota is found by walking up the group's path and parsing the cpu.max file
 * at each level. In the helpers 0 means "no figure", so it is tested for before a minimum is
 * taken.
 */
#include "process/processor_count.h"

#include <sched.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "options.h"

namespace tubeoff::cli {

namespace {

constexpr const char* kControlGroupRoot = "/sys/fs/cgroup";
constexpr int kMostProcessors = 1 << 16;  // the largest mask asked for

// The processors in this process's affinity mask; 0 when it cannot be read.
std::int64_t processorsInAffinity()
{
    // The mask's size follows the kernel's, which may exceed cpu_set_t's 1024.
    for (int processors = CPU_SETSIZE; processors <= kMostProcessors; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const int result = ::sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        // EINVAL says the mask is smaller than the kernel's, so the loop retries with twice the
        // size (1024, 2048 and so on); another failure returns 0. errno is read before CPU_FREE,
        // which might change it.
        const bool tooSmall = result != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!tooSmall) return count;
    }
    return 0;
}

// This process's group in the unified (v2) hierarchy, as /proc/self/cgroup names it.
std::string ownControlGroup()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "0::") == 0) return line.substr(3);
    }
    return "";
}

}  // namespace

std::int64_t processorsInQuota(const std::string& cpuMax)
{
    std::istringstream in(cpuMax);
    std::string quotaText;
    std::int64_t period = 0;
    if (!(in >> quotaText >> period) || period <= 0 || quotaText == "max") return 0;
    std::size_t used = 0;
    std::int64_t quota = 0;
    try {
        quota = std::stoll(quotaText, &used);
    } catch (const std::exception&) {
        return 0;
    }
    if (used != quotaText.size() || quota <= 0) return 0;
    // Dividing first and adding one for a remainder avoids the overflow that quota + period - 1
    // could reach: "250000 100000" gives 2 + 1 = 3.
    return quota / period + (quota % period != 0 ? 1 : 0);
}

std::int64_t controlGroupProcessors(const std::filesystem::path& root, const std::string& groupPath)
{
    std::int64_t tightest = 0;
    // The leading slash has to go, because joining an absolute path to root would replace root.
    std::filesystem::path group = std::filesystem::path(groupPath).relative_path();
    // A group outside this cgroup namespace is named through "..": only the root seen here
    // is known.
    bool outside = false;
    for (const std::filesystem::path& part : group) outside = outside || part == "..";
    if (outside) group.clear();
    for (;;) {
        std::ifstream file(root / group / "cpu.max");
        std::string line;
        if (file && std::getline(file, line)) {
            const std::int64_t processors = processorsInQuota(line);
            if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
        }
        // For "/a/b" the loop reads a/b, then a, then root itself as the empty path, and only then
        // returns.
        if (group.empty()) return tightest;
        group = group.parent_path();
    }
}

std::int32_t usableProcessors()
{
    std::int64_t processors = processorsInAffinity();
    // hardware_concurrency may itself return 0, which is why the lines below still allow for an
    // unknown count.
    if (processors <= 0) processors = static_cast<std::int64_t>(std::thread::hardware_concurrency());
    const std::int64_t quota = controlGroupProcessors(kControlGroupRoot, ownControlGroup());
    if (quota > 0 && (processors <= 0 || quota < processors)) processors = quota;
    if (processors < 1) return 1;
    return processors < kMaxJobs ? static_cast<std::int32_t>(processors) : kMaxJobs;
}

}  // namespace tubeoff::cli
