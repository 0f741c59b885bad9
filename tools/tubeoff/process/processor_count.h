#pragma once
// How many processors this process may keep busy: the default number of jobs.
#include <cstdint>
#include <filesystem>
#include <string>

namespace tubeoff::cli {

// The processors this process may run on (its affinity mask), lowered to its control
// group's CPU quota (cgroup v2 cpu.max, the tightest on the way to the root) where one is
// set; at least 1, at most kMaxJobs.
std::int32_t usableProcessors();

// The processors a cpu.max line grants ("150000 100000": 2, its quota over its period
// rounded up); 0 for "max" (no quota) or a line that is not one.
std::int64_t processorsInQuota(const std::string& cpuMax);

// The tightest quota in processors of the group at groupPath ("/a/b", as /proc/self/cgroup
// names it) and of each group above it, read from the cpu.max files of the hierarchy
// mounted at root; 0 when none sets one.
std::int64_t controlGroupProcessors(const std::filesystem::path& root, const std::string& groupPath);

}  // namespace tubeoff::cli
