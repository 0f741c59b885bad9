#pragma once
// Independent items produced on several threads and consumed in order on the calling
// thread, with at most a few items waiting at any time.
#include <cstdint>
#include <functional>
#include <vector>

#include "tubeoff/pictures/frame_memory.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::cli {

// Items finished ahead of the writer, per thread: bounds memory, keeps threads busy.
inline constexpr std::int32_t kFramesAheadPerJob = 2;

inline constexpr std::int32_t kMaxJobs = 256;

// The threads a run takes: as many as asked for, or with none asked for (0) one per
// processor this process may run on (usableProcessors).
std::int32_t jobCount(std::int32_t asked);

// What one preview frame leaves for the writer: its file and its thumbnail.
struct FrameResult {
    std::vector<std::uint8_t> file;
    pictures::RgbImage thumbnail;
};

using ProduceFrame = std::function<FrameResult(std::int32_t index)>;
using ConsumeFrame = std::function<void(std::int32_t index, FrameResult&& result)>;

// Calls produce for 0..count-1 on `jobs` threads and consume for each in index order
// on this thread. The first exception from either stops the work and is rethrown
// after every thread has ended. A stop request ends the call at once with Interrupted,
// leaving the threads to finish the item they are on: produce must own everything it
// uses (captures by value or shared_ptr).
void produceInOrder(std::int32_t count, std::int32_t jobs, const ProduceFrame& produce, const ConsumeFrame& consume);

}  // namespace tubeoff::cli
