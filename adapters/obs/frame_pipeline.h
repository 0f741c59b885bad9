#pragma once
// The GPU side of the transition: the two scenes' textures read back one frame late, the
// core's picture written into a dynamic texture, and every GPU object that takes.
//
// In frame n the scenes' textures are copied into stage surfaces, and the surfaces copied
// in frame n - 1 are mapped: by then the GPU has long finished that copy, so mapping does
// not wait for it, as mapping a copy issued in the same frame would. The core draws frame
// n - 1's pictures at frame n - 1's progress straight into the mapped output texture. The
// price is one frame of latency. All calls are made inside OBS's graphics context.
#include <cstdint>
#include <vector>

#include <graphics/graphics.h>

namespace tubeoff::obs {

// Where one frame's time went, in nanoseconds, summed over the frames drawn.
struct PipelineTimes {
    std::uint64_t frames = 0;
    std::uint64_t readback = 0;  // mapping the two stage surfaces
    std::uint64_t render = 0;    // the core's picture
    std::uint64_t upload = 0;    // mapping and unmapping the output texture
};

class FramePipeline {
public:
    FramePipeline() = default;
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Forgets the frames read back so far: the next frame starts a new transition.
    void restart();

    // One frame of the transition at the given canvas size. clipA and clipB are the
    // textures of the scenes that play clip A and clip B; a texture of another size or
    // format (OBS's placeholder for a missing scene) counts as black. Returns the texture
    // holding the previous frame's picture, or nullptr in the first frame of a transition.
    // Called again in the same video frame (a second view of the transition), it returns
    // the same texture without reading anything back.
    gs_texture_t* advance(gs_texture_t* clipA, gs_texture_t* clipB, float progress, std::uint32_t cx,
                          std::uint32_t cy, std::uint64_t frameTime);

    // Draws a texture of the canvas size pixel for pixel: its bytes as they are, picked
    // without filtering (at large sizes interpolated coordinates stray from the pixels'
    // centres), no sRGB conversion, no blending.
    void drawExactly(gs_texture_t* texture);

    // Destroys every GPU object.
    void release();

    // Takes the times summed since the last call.
    PipelineTimes takeTimes();

private:
    struct Staged {
        gs_stagesurf_t* surfaceA = nullptr;
        gs_stagesurf_t* surfaceB = nullptr;
        bool blackA = false;
        bool blackB = false;
        float progress = 0.0f;
        bool filled = false;
    };

    bool fitTo(std::uint32_t cx, std::uint32_t cy);
    void stage(Staged& staged, gs_texture_t* clipA, gs_texture_t* clipB, float progress);
    bool draw(const Staged& staged);
    const std::uint8_t* black(std::uint32_t linesize);

    Staged staged_[2];
    int next_ = 0;
    gs_texture_t* output_ = nullptr;
    gs_samplerstate_t* pointSampler_ = nullptr;
    bool outputHolds_ = false;  // output_ holds a picture drawn this transition
    std::uint32_t cx_ = 0;
    std::uint32_t cy_ = 0;
    std::uint64_t lastFrameTime_ = 0;
    bool anyFrame_ = false;
    std::vector<std::uint8_t> black_;  // sized only when a scene is missing
    PipelineTimes times_;
};

}  // namespace tubeoff::obs
