/*
 * Works out how many frames can be rendered at once in the memory at hand. memoryBudget takes the
 * smallest known limit and holds a quarter back; memoryNeeds estimates what a run uses whatever
 * its job count, and what each job adds; jobsWithinBudget divides the remaining room by the cost
 * of a job. jobsForMemory joins the steps and prints a note when it lowers the count. The
 * functions that read the limits return 0 for "not known", and memoryBudget skips such values.
 */
#include "process/memory_budget.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <algorithm>

#include "cli_error.h"
#include "process/ordered_workers.h"
#include "tubeoff/frame_layout.h"

namespace tubeoff::cli {

namespace {

constexpr std::uint64_t kShareNumerator = 3;
constexpr std::uint64_t kShareDenominator = 4;
// Encoding a PNG holds the filtered rows, the compressed stream and its copy.
constexpr std::uint64_t kPngEncodingCopies = 3;
constexpr std::uint64_t kBmpEncodingCopies = 1;

std::uint64_t availableFromMeminfo()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    // Reads triples such as "MemAvailable: 8000000 kB" up to the wanted one. The unit is 1024
    // bytes, so this gives 8192000000.
    while (in >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") return kilobytes * 1024;
    }
    return 0;
}

// The control group's limit less what it already uses; 0 when there is none.
std::uint64_t availableInControlGroup()
{
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroup, line)) {
        // The version 2 hierarchy has the line "0::/path": "0::/a" leads to /sys/fs/cgroup/a.
        // Lines of other hierarchies are skipped.
        if (line.compare(0, 3, "0::") != 0) continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        std::ifstream maxFile(folder + "/memory.max");
        std::ifstream currentFile(folder + "/memory.current");
        std::uint64_t limit = 0;
        std::uint64_t current = 0;
        if (!(maxFile >> limit) || !(currentFile >> current)) return 0;  // "max": no limit
        // A used-up group must not look like one without a limit, so it gives 1. memoryBudget
        // turns that into 1 / 4 * 3 = 0, which leaves no room for a job.
        return limit > current ? limit - current : 1;
    }
    return 0;
}

std::uint64_t dataLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t frameBytes(pictures::PictureSize size)
{
    // Counts the stride and not the bare width, since rows in frame memory may be padded.
    return static_cast<std::uint64_t>(rowStrideFor(size.width)) * static_cast<std::uint64_t>(size.height);
}

std::uint64_t pictureBytes(pictures::PictureSize size)
{
    return std::uint64_t{3} * static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
}

}  // namespace

MemoryBudget memoryBudget()
{
    struct Candidate {
        std::uint64_t bytes;
        const char* source;
    };
    const Candidate candidates[] = {
        {availableFromMeminfo(), "the available memory"},
        {availableInControlGroup(), "the control group's memory limit"},
        {dataLimit(), "the data size limit"},
    };
    MemoryBudget budget;
    std::uint64_t least = 0;
    for (const Candidate& c : candidates) {
        if (c.bytes != 0 && (least == 0 || c.bytes < least)) {
            least = c.bytes;
            budget.source = c.source;
        }
    }
    if (least == 0) return {UINT64_MAX, "no known limit"};
    // Dividing first rules out overflow and costs less than 3 bytes.
    budget.bytes = least / kShareDenominator * kShareNumerator;
    budget.source = "3/4 of " + budget.source;
    return budget;
}

MemoryNeeds memoryNeeds(pictures::PictureSize output, const std::vector<pictures::PictureSize>& inputs, bool pngFiles)
{
    const std::uint64_t frame = frameBytes(output);
    const std::uint64_t picture = pictureBytes(output);
    // Loading holds one decoded picture and its scaled copy beside the frames.
    std::uint64_t largestInput = 0;
    for (pictures::PictureSize input : inputs) largestInput = std::max(largestInput, pictureBytes(input));
    MemoryNeeds needs;
    needs.fixed = 2 * frame + largestInput + picture;
    // No gain from compression is assumed: a PNG is taken to be as large as its raw pixels.
    const std::uint64_t file = pngFiles ? picture : frame;
    const std::uint64_t encoding = (pngFiles ? kPngEncodingCopies : kBmpEncodingCopies) * file;
    // With a frame of 8 MB and a picture of 6 MB, a PNG job needs 8 + 6 + 18 = 32 MB, plus 6 MB
    // for each file allowed ahead; a BMP job needs 8 + 6 + 8 = 22 MB, plus 8 MB for each.
    needs.perJob = frame + picture + encoding + static_cast<std::uint64_t>(kFramesAheadPerJob) * file;
    return needs;
}

std::int32_t jobsWithinBudget(std::int32_t wanted, const MemoryNeeds& needs, const MemoryBudget& budget,
                              pictures::PictureSize output)
{
    // When the fixed part alone exceeds the budget, a plain unsigned subtraction would wrap round
    // to a huge room.
    const std::uint64_t room = budget.bytes > needs.fixed ? budget.bytes - needs.fixed : 0;
    // A budget of 1000 MB with 100 fixed and 200 per job fits 900 / 200 = 4 jobs: 8 wanted become
    // 4, while 2 wanted stay 2.
    const std::uint64_t fitting = needs.perJob == 0 ? static_cast<std::uint64_t>(wanted) : room / needs.perJob;
    if (fitting == 0) {
        throw CliError("not enough memory for frames of " + std::to_string(output.width) + "x" +
                       std::to_string(output.height) + ": they need about " +
                       memoryText(needs.fixed + needs.perJob) + ", and the budget is " + memoryText(budget.bytes) +
                       " (" + budget.source + "); choose a smaller --size");
    }
    // Narrowed only when below wanted, so the value fits 32 bits even under the unlimited budget.
    return fitting < static_cast<std::uint64_t>(wanted) ? static_cast<std::int32_t>(fitting) : wanted;
}

std::int32_t jobsForMemory(std::int32_t wanted, const MemoryNeeds& needs, pictures::PictureSize output)
{
    const MemoryBudget budget = memoryBudget();
    const std::int32_t jobs = jobsWithinBudget(wanted, needs, budget, output);
    if (jobs < wanted) {
        std::fprintf(stderr,
                     "tubeoff: note: %d jobs instead of %d: each needs about %s for frames of %dx%d, and the "
                     "memory budget is %s (%s)\n",
                     static_cast<int>(jobs), static_cast<int>(wanted), memoryText(needs.perJob).c_str(),
                     static_cast<int>(output.width), static_cast<int>(output.height), memoryText(budget.bytes).c_str(),
                     budget.source.c_str());
    }
    return jobs;
}

std::string memoryText(std::uint64_t bytes)
{
    char text[32];
    constexpr double kGigabyte = 1e9;
    constexpr double kMegabyte = 1e6;
    const double value = static_cast<double>(bytes);
    // Units are decimal: 1500000000 gives "1.5 GB" and 250000000 gives "250 MB".
    if (value >= kGigabyte) {
        std::snprintf(text, sizeof text, "%.1f GB", value / kGigabyte);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", value / kMegabyte);
    }
    return text;
}

}  // namespace tubeoff::cli
