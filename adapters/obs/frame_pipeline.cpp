/*
 * Turns two scene textures into the transition's picture through a pair of staging slots that swap
 * roles each frame. One slot receives the current textures while the core draws from the other,
 * filled a frame earlier, into the output texture. The GPU objects are made for one canvas size
 * and rebuilt when it changes, which also starts the sequence afresh. Callers advance first and
 * then draw what it returned, or a texture of their own when it returned none.
 */
#include "frame_pipeline.h"

#include <limits>

#include <obs.h>
#include <util/base.h>
#include <util/platform.h>

#include "tubeoff/timeline.h"
#include "tubeoff/work_area.h"

namespace tubeoff::obs {

namespace {

// A stage copy needs the same size and format on both sides, so a texture failing this test is
// never staged.
bool copiesAsIs(gs_texture_t* texture, std::uint32_t cx, std::uint32_t cy)
{
    return texture && gs_texture_get_width(texture) == cx && gs_texture_get_height(texture) == cy &&
           gs_texture_get_color_format(texture) == GS_RGBA;
}

// OBS's frames run top line first: the core's row 0 is their bottom line.
std::uint8_t* bottomLine(std::uint8_t* data, std::uint32_t linesize, std::uint32_t cy)
{
    return data + static_cast<std::ptrdiff_t>(cy - 1) * linesize;
}

}  // namespace

// Keeps the GPU objects, the summed times and next_. With both slots empty, either one can serve
// as the first.
void FramePipeline::restart()
{
    staged_[0].filled = false;
    staged_[1].filled = false;
    outputHolds_ = false;
    anyFrame_ = false;
}

bool FramePipeline::fitTo(std::uint32_t cx, std::uint32_t cy)
{
    // output_ stands for the whole set here, because a partial failure below releases everything.
    if (output_ && cx == cx_ && cy == cy_) return true;
    release();
    // A row's bytes must fit the core's 32-bit stride.
    if (cx == 0 || cy == 0 || cx > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() / 4) ||
        cy > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    // The texture is dynamic because the CPU maps and rewrites it for each picture drawn.
    output_ = gs_texture_create(cx, cy, GS_RGBA, 1, nullptr, GS_DYNAMIC);
    gs_sampler_info point{};
    point.filter = GS_FILTER_POINT;
    point.address_u = GS_ADDRESS_CLAMP;
    point.address_v = GS_ADDRESS_CLAMP;
    point.address_w = GS_ADDRESS_CLAMP;
    pointSampler_ = gs_samplerstate_create(&point);
    for (Staged& staged : staged_) {
        staged.surfaceA = gs_stagesurface_create(cx, cy, GS_RGBA);
        staged.surfaceB = gs_stagesurface_create(cx, cy, GS_RGBA);
    }
    // Creation can fail for any one object. Releasing the rest also resets the size to 0 x 0, so
    // the next frame tries again.
    if (!output_ || !pointSampler_ || !staged_[0].surfaceA || !staged_[0].surfaceB || !staged_[1].surfaceA || !staged_[1].surfaceB) {
        blog(LOG_ERROR, "[tubeoff-obs] no GPU memory for a %ux%u transition", cx, cy);
        release();
        return false;
    }
    cx_ = cx;
    cy_ = cy;
    return true;
}

// Progress is stored with the copies, so the picture drawn a frame later matches the moment its
// clips were taken. The black flags are stored too, since the textures may be different by then.
void FramePipeline::stage(Staged& staged, gs_texture_t* clipA, gs_texture_t* clipB, float progress)
{
    staged.blackA = !copiesAsIs(clipA, cx_, cy_);
    staged.blackB = !copiesAsIs(clipB, cx_, cy_);
    if (!staged.blackA) gs_stage_texture(staged.surfaceA, clipA);
    if (!staged.blackB) gs_stage_texture(staged.surfaceB, clipB);
    staged.progress = progress;
    staged.filled = true;
}

const std::uint8_t* FramePipeline::black(std::uint32_t linesize)
{
    const std::size_t bytes = static_cast<std::size_t>(linesize) * cy_;
    // Nothing writes to the buffer after this, so it is cleared only when its size changes.
    if (black_.size() != bytes) black_.assign(bytes, 0);
    return black_.data();
}

bool FramePipeline::draw(const Staged& staged)
{
    const std::uint64_t start = os_gettime_ns();
    std::uint8_t* a = nullptr;
    std::uint8_t* b = nullptr;
    std::uint32_t linesizeA = 0;
    std::uint32_t linesizeB = 0;
    // A black clip's surface is left unmapped: it received no copy this time and may hold an older
    // picture.
    const bool mappedA = !staged.blackA && gs_stagesurface_map(staged.surfaceA, &a, &linesizeA);
    const bool mappedB = !staged.blackB && gs_stagesurface_map(staged.surfaceB, &b, &linesizeB);
    const std::uint64_t readDone = os_gettime_ns();

    std::uint8_t* out = nullptr;
    std::uint32_t linesize = 0;
    const bool mappedOut = gs_texture_map(output_, &out, &linesize);
    const std::uint64_t mapDone = os_gettime_ns();

    bool drawn = false;
    // Each clip must be either mapped or known to be black. A failed map skips the picture instead
    // of passing the clip off as black.
    if (mappedOut && (mappedA || staged.blackA) && (mappedB || staged.blackB)) {
        const std::uint8_t* rowsA = mappedA ? a : black(linesize);
        const std::uint8_t* rowsB = mappedB ? b : black(linesize);
        // Black rows are built with the output's line size, so the layout check below only tests
        // the surfaces really mapped.
        if (!mappedA) linesizeA = linesize;
        if (!mappedB) linesizeB = linesize;
        // The work area carries a single stride for all three frames, and it must survive the cast
        // to a negative 32-bit value.
        if (linesizeA == linesize && linesizeB == linesize &&
            linesize <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            const WorkArea work{bottomLine(out, linesize, cy_),
                                bottomLine(const_cast<std::uint8_t*>(rowsA), linesize, cy_),
                                bottomLine(const_cast<std::uint8_t*>(rowsB), linesize, cy_),
                                -static_cast<std::int32_t>(linesize),
                                static_cast<std::int32_t>(cx_),
                                static_cast<std::int32_t>(cy_),
                                kOpaquePixelBytes};
            renderFrame(work, staged.progress);
            drawn = true;
        } else {
            blog(LOG_ERROR, "[tubeoff-obs] rows of %u, %u and %u bytes: the frames do not share a layout",
                 linesizeA, linesizeB, linesize);
        }
    }
    const std::uint64_t renderDone = os_gettime_ns();

    // Whatever was mapped is unmapped even when nothing was drawn.
    if (mappedOut) gs_texture_unmap(output_);
    const std::uint64_t uploadDone = os_gettime_ns();
    if (mappedA) gs_stagesurface_unmap(staged.surfaceA);
    if (mappedB) gs_stagesurface_unmap(staged.surfaceB);
    const std::uint64_t end = os_gettime_ns();

    if (drawn) {
        times_.frames += 1;
        // With marks at 0, 2, 3, 10, 12 and 13, readback is 2 + 1 = 3, render 7 and upload 1 + 2 =
        // 3, together the full 13.
        times_.readback += (readDone - start) + (end - uploadDone);
        times_.render += renderDone - mapDone;
        times_.upload += (mapDone - readDone) + (uploadDone - renderDone);
    }
    return drawn;
}

gs_texture_t* FramePipeline::advance(gs_texture_t* clipA, gs_texture_t* clipB, float progress, std::uint32_t cx,
                                     std::uint32_t cy, std::uint64_t frameTime)
{
    // Staging again in the same video frame would swap the slots twice and lose the one-frame
    // delay. A changed size is let through, since the output must be rebuilt for it.
    if (anyFrame_ && frameTime == lastFrameTime_ && cx == cx_ && cy == cy_) return outputHolds_ ? output_ : nullptr;
    if (!fitTo(cx, cy)) return nullptr;
    anyFrame_ = true;
    lastFrameTime_ = frameTime;

    // In a first frame with next_ 0, slot 0 is filled and slot 1 is empty, so nullptr comes back.
    // The second frame draws slot 0 and fills slot 1.
    Staged& current = staged_[next_];
    Staged& previous = staged_[1 - next_];
    next_ = 1 - next_;
    // If drawing fails, outputHolds_ keeps its value, so a texture already in use goes on being
    // returned.
    if (previous.filled && draw(previous)) outputHolds_ = true;
    stage(current, clipA, clipB, progress);
    return outputHolds_ ? output_ : nullptr;
}

void FramePipeline::drawExactly(gs_texture_t* texture)
{
    // Without a sampler no GPU objects exist and cx_ and cy_ are 0, so nothing is drawn.
    if (!pointSampler_) return;
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
    const bool previousSrgb = gs_framebuffer_srgb_enabled();
    // This state is shared with the rest of OBS's rendering, so it is saved here and put back at
    // the end.
    gs_enable_framebuffer_srgb(false);
    gs_blend_state_push();
    // One times the source plus zero times the target replaces what was there, whatever the alpha.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    gs_effect_set_texture(image, texture);
    gs_effect_set_next_sampler(image, pointSampler_);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, 0, cx_, cy_);
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(previousSrgb);
}

void FramePipeline::release()
{
    for (Staged& staged : staged_) {
        gs_stagesurface_destroy(staged.surfaceA);
        gs_stagesurface_destroy(staged.surfaceB);
        // Clearing the handles keeps a second release from destroying them again.
        staged = Staged{};
    }
    gs_texture_destroy(output_);
    output_ = nullptr;
    gs_samplerstate_destroy(pointSampler_);
    pointSampler_ = nullptr;
    cx_ = 0;
    cy_ = 0;
    // The swap gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(black_);
    // Without this, outputHolds_ could still vouch for a texture that has just been destroyed.
    restart();
}

PipelineTimes FramePipeline::takeTimes()
{
    const PipelineTimes taken = times_;
    times_ = PipelineTimes{};
    return taken;
}

}  // namespace tubeoff::obs
