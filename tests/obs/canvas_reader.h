#pragma once
// What OBS shows: the canvas it composited in its last frame (its main texture, at the base
// size, read back from the GPU), as an RGBA picture, after a number of rendered frames.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <obs.h>

#include "obs_session.h"

namespace tubeoff::testing::obs {

class CanvasReader {
public:
    explicit CanvasReader(Canvas base);
    ~CanvasReader();
    CanvasReader(const CanvasReader&) = delete;
    CanvasReader& operator=(const CanvasReader&) = delete;

    // Waits until OBS has rendered `frames` more frames (counted by its frame ticks, so a
    // render thread running late still gets them all), then reads the canvas.
    Picture after(int frames);

private:
    static void tick(void* self, float seconds);

    Canvas base_;
    gs_stagesurf_t* stage_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ticked_;
    std::uint64_t ticks_ = 0;
};

}  // namespace tubeoff::testing::obs
