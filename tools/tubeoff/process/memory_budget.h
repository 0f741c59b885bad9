#pragma once
// How much memory a run may take, and how many frames it may render at once within it.
// Frames of the largest sizes take gigabytes each, so the number of jobs follows from
// the memory there is rather than from the number of cores alone.
#include <cstdint>
#include <string>
#include <vector>

#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::cli {

struct MemoryBudget {
    std::uint64_t bytes = 0;
    std::string source;  // where the figure comes from, for messages
};

// Three quarters of the memory available to this process: the system's available
// memory, lowered by the control group's limit and by the data-size limit (ulimit -d),
// whichever is least.
MemoryBudget memoryBudget();

// What a run holds at most, in bytes, estimated from the sizes: the two source frames
// and the pictures decoded for them (fixed), and per job one output frame, its picture,
// its file while being encoded and the finished files waiting to be written.
struct MemoryNeeds {
    std::uint64_t fixed = 0;
    std::uint64_t perJob = 0;
};
MemoryNeeds memoryNeeds(pictures::PictureSize output, const std::vector<pictures::PictureSize>& inputs, bool pngFiles);

// The number of jobs, at most wanted, whose needs fit the budget; throws CliError naming
// the sizes when not even one does.
std::int32_t jobsWithinBudget(std::int32_t wanted, const MemoryNeeds& needs, const MemoryBudget& budget,
                              pictures::PictureSize output);

// The jobs, at most wanted, whose needs fit this process's budget (memoryBudget()), with
// a note on stderr when that is fewer than wanted; throws CliError as jobsWithinBudget.
std::int32_t jobsForMemory(std::int32_t wanted, const MemoryNeeds& needs, pictures::PictureSize output);

// "1.5 GB": bytes in a short decimal form.
std::string memoryText(std::uint64_t bytes);

}  // namespace tubeoff::cli
