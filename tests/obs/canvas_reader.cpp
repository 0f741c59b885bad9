/*
 * Copies OBS's composited canvas into CPU memory as RGBA. libobs calls the tick once a frame; it
 * raises a counter under the mutex and wakes the test thread, which then stages and maps the main
 * texture and converts it. The staging surface keeps its construction size, so the video must
 * already have that base size and keep it while the reader lives.
 */
#include "canvas_reader.h"

#include <chrono>
#include <stdexcept>

namespace tubeoff::testing::obs {

CanvasReader::CanvasReader(Canvas base) : base_(base)
{
    obs_enter_graphics();
    stage_ = gs_stagesurface_create(base.width, base.height, GS_BGRA);  // the main texture's format
    obs_leave_graphics();
    obs_add_tick_callback(tick, this);
}

CanvasReader::~CanvasReader()
{
    // Removed first, so no tick uses the mutex or condition variable during their destruction.
    obs_remove_tick_callback(tick, this);
    obs_enter_graphics();
    gs_stagesurface_destroy(stage_);
    obs_leave_graphics();
}

void CanvasReader::tick(void* self, float)
{
    auto* reader = static_cast<CanvasReader*>(self);
    std::lock_guard<std::mutex> lock(reader->mutex_);
    reader->ticks_ += 1;
    reader->ticked_.notify_all();
}

Picture CanvasReader::after(int frames)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The tick of a frame comes before its render: one more tick means that render is done.
        const std::uint64_t wanted = ticks_ + static_cast<std::uint64_t>(frames) + 1;
        // Waiting releases the lock, so the tick can count: from 10 ticks, 3 frames wait for tick
        // 14.
        if (!ticked_.wait_for(lock, std::chrono::seconds(60), [&] { return ticks_ >= wanted; }))
            throw std::runtime_error("OBS rendered no frame in 60 s");
    }
    Picture canvas{static_cast<std::int32_t>(base_.width), static_cast<std::int32_t>(base_.height), 4,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(base_.width) * base_.height * 4)};
    const std::size_t lineBytes = static_cast<std::size_t>(base_.width) * 4;
    obs_enter_graphics();
    gs_stage_texture(stage_, obs_get_main_texture());
    std::uint8_t* data = nullptr;
    std::uint32_t linesize = 0;
    const bool mapped = gs_stagesurface_map(stage_, &data, &linesize);
    if (mapped) {
        for (std::uint32_t line = 0; line < base_.height; ++line) {
            // Mapped lines may be padded, so the source steps by linesize and the packed picture
            // by lineBytes.
            const std::uint8_t* bgra = data + static_cast<std::size_t>(line) * linesize;
            std::uint8_t* rgba = canvas.bytes.data() + line * lineBytes;
            for (std::size_t i = 0; i < lineBytes; i += 4) {
                // Swaps blue and red: 10 20 30 255 becomes 30 20 10 255.
                rgba[i] = bgra[i + 2];
                rgba[i + 1] = bgra[i + 1];
                rgba[i + 2] = bgra[i];
                rgba[i + 3] = bgra[i + 3];
            }
        }
        gs_stagesurface_unmap(stage_);
    }
    obs_leave_graphics();
    // Thrown only after leaving the graphics context, which would otherwise stay locked.
    if (!mapped) throw std::runtime_error("cannot read OBS's main texture back");
    return canvas;
}

}  // namespace tubeoff::testing::obs
