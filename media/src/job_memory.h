#pragma once
// What the frames of a mix hold in memory, for the number of jobs that fit the budget.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip_probe.h"
#include "tubeoff/mix.h"

namespace tubeoff::media {

// Output frames submitted and not yet encoded: one per job, and a few more so that a job
// that finishes before the oldest one has the next frame to take.
std::size_t framesInFlight(std::int32_t jobs);

// Beside the jobs: each source's current and next frame, the frames its decoder's
// decoderThreads threads hold, and the decoded A and B of the frames in flight beyond
// one per job. Per job: its three frames in frame memory (A, B and the rendered frame),
// the rendered frame converted for the encoder, and the decoded A and B it converts.
MixMemory mixMemory(std::int32_t width, std::int32_t height, AVPixelFormat outputFormat,
                    const std::vector<ClipInfo>& clips, std::int32_t decoderThreads);

}  // namespace tubeoff::media
