#pragma once
// One frei0r instance of the transition: the frame size, fixed when the instance is made,
// and the current parameters. The core draws straight on the host's frames, so an
// instance holds no frames of its own and rendering allocates nothing; a frame depends
// only on the two inputs and the parameters, so a host may render frames in any order, or
// twice.
#include <cstdint>
#include <memory>

namespace tubeoff::frei0r {

struct MixerInstance {
    std::int32_t width;
    std::int32_t height;
    double progress;  // as the host set it; rounded to the host's float only when rendering
    bool swapInputs = false;  // the second input is clip A, the one that switches off
};

// A new instance with progress 0, or null when either side is 0, an RGBA row or frame is
// too large to address (a row's bytes must fit a 32-bit stride), or memory runs out.
std::unique_ptr<MixerInstance> makeMixerInstance(unsigned int width, unsigned int height) noexcept;

// The 32-bit float the Windows host's record would hold for a position: the position itself
// inside 0..1, otherwise the clip that the position shows (below 0 and NaN clip A, above 1
// clip B), so no out-of-range double is ever narrowed.
float hostProgress(double progress);

// Renders one output frame from two RGBA8888 frames of the instance's size; the output
// must not be either input.
void renderMix(const MixerInstance& mixer, const std::uint32_t* rgbaA, const std::uint32_t* rgbaB,
               std::uint32_t* rgbaOut);

}  // namespace tubeoff::frei0r
