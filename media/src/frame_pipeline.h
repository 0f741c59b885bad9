#pragma once
// Output frames converted and rendered on several threads, handed back in order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "frame_converter.h"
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

class FramePipeline {
public:
    FramePipeline(const ConversionSetup& setup, std::int32_t threads);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    void submit(FrameJob job);
    // The oldest submitted frame, converted for the encoder; rethrows a worker's error.
    FramePtr takeNext();
    std::size_t inFlight() const { return submitted_ - taken_; }

private:
    void work();

    ConversionSetup setup_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FrameJob> queue_;
    std::map<std::int64_t, FramePtr> done_;
    std::exception_ptr error_;
    bool stopping_ = false;
    std::int64_t submitted_ = 0;
    std::int64_t taken_ = 0;
    std::int64_t nextIndex_ = 0;  // index of the next frame takeNext returns
    std::vector<std::thread> threads_;
};

}  // namespace tubeoff::media
