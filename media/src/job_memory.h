#pragma once
// What the frames of a mix hold in memory, for the number of jobs that fit the budget.
#include <cstdint>
#include <vector>

#include "clip_probe.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

// Output frames submitted ahead of the one being encoded, per job: enough to keep every
// job busy while the encoder works, few enough to bound the decoded frames held.
inline constexpr std::int64_t kFramesAheadPerJob = 2;

// Beside the jobs, the sources' current frames; per job, its three frames in frame memory
// (A, B and the rendered frame), the rendered frame converted for the encoder, and the
// decoded A and B of each output frame it has ahead.
MixMemory mixMemory(std::int32_t width, std::int32_t height, AVPixelFormat outputFormat,
                    const std::vector<ClipInfo>& clips);

}  // namespace tubeoff::media
