#pragma once
// One frei0r instance of the transition: three frames in the Windows host's layout, sized
// once when the instance is made, and the current parameters. Rendering a frame
// allocates nothing and depends only on the two inputs and the parameter, so a host may
// render frames in any order, or twice.
#include <cstdint>
#include <memory>
#include <vector>

namespace tubeoff::frei0r {

struct MixerInstance {
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowStride;
    std::vector<std::uint8_t> sourceA;
    std::vector<std::uint8_t> sourceB;
    std::vector<std::uint8_t> output;
    double progress;  // as the host set it; rounded to the host's float only when rendering
    bool swapInputs = false;  // the second input is clip A, the one that switches off
};

// A new instance with progress 0, or null when either side is 0, the frame is too large for
// the 32-bit frame layout, or memory runs out.
std::unique_ptr<MixerInstance> makeMixerInstance(unsigned int width, unsigned int height) noexcept;

// The 32-bit float the Windows host's record would hold for a position: the position itself
// inside 0..1, otherwise the clip that the position shows (below 0 and NaN clip A, above 1
// clip B), so no out-of-range double is ever narrowed.
float hostProgress(double progress);

// Renders one output frame from two RGBA8888 frames of the instance's size.
void renderMix(MixerInstance& mixer, const std::uint32_t* rgbaA, const std::uint32_t* rgbaB, std::uint32_t* rgbaOut);

}  // namespace tubeoff::frei0r
