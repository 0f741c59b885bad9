#pragma once
// Output frames converted and rendered on several threads, handed back in order.
#include <cstdint>
#include <utility>

#include "frame_converter.h"
#include "tubeoff/sequence/ordered_workers.h"
#include "tubeoff/timeline.h"
#include "upright_frames.h"

namespace tubeoff::media {

// One output frame's work: a clip's frame a, or a with the next clip's frame b under the
// transition's progress. b is always fitted into the output; a when fitA is set (every
// clip after the first).
struct FrameJob {
    std::int64_t index = 0;
    FramePtr a;
    FramePtr b;
    bool fitA = false;
    float progress = 0.0f;  // used when both are set
    Orientation turnA;      // that turns each frame upright
    Orientation turnB;
};

struct ConversionSetup {
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational aspect{1, 1};
    Fit fit = Fit::Pad;
    AVPixelFormat outputFormat = AV_PIX_FMT_NONE;
    ColourTags tags;  // the output's
    Renderer renderer = Renderer::Fast;
};

// The frames on the ordered worker pool, each thread with a converter of its own.
class FramePipeline {
public:
    FramePipeline(const ConversionSetup& setup, std::int32_t threads);

    void submit(FrameJob job) { workers_.submit(std::move(job)); }
    // The oldest submitted frame, converted for the encoder; rethrows a worker's error.
    FramePtr takeNext() { return workers_.next(); }
    std::size_t inFlight() const { return static_cast<std::size_t>(workers_.inFlight()); }

private:
    sequence::OrderedWorkers<FrameJob, FramePtr> workers_;
};

}  // namespace tubeoff::media
