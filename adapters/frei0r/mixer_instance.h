#pragma once
// One frei0r instance of the transition: the frame size, fixed when the instance is made,
// and the current parameters. The core draws straight on the host's frames, so an
// instance holds no frames of its own and rendering allocates nothing; a frame depends
// only on the two inputs and the parameters, so a host may render frames in any order, or
// twice. Only a host that renders in place (its output is also an input) makes the
// instance keep one copy of that input, taken once and reused.
#include <cstdint>
#include <memory>
#include <vector>

namespace tubeoff::frei0r {

struct MixerInstance {
    std::int32_t width;
    std::int32_t height;
    double progress;  // as the host set it; rounded to the host's float only when rendering
    bool swapInputs = false;  // the second input is clip A, the one that switches off
    std::vector<std::uint32_t> inPlaceInput{};  // empty unless the host renders in place
};

// A new instance with progress 0, or null when either side is 0, an RGBA row or frame is
// too large to address (a row's bytes must fit a 32-bit stride), or memory runs out.
std::unique_ptr<MixerInstance> makeMixerInstance(unsigned int width, unsigned int height) noexcept;

// Renders one output frame from two RGBA8888 frames of the instance's size. The output may
// be one of the inputs (or both): that input is copied first, since the core reads its
// clips while it writes. Without memory for the copy, the output is left as it is.
void renderMix(MixerInstance& mixer, const std::uint32_t* rgbaA, const std::uint32_t* rgbaB,
               std::uint32_t* rgbaOut) noexcept;

}  // namespace tubeoff::frei0r
