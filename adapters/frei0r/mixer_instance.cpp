/*
 * Makes mixer instances of a checked size and renders frames through them. The size checks come
 * first because rendering later narrows and multiplies the sides without testing them again.
 * Rendering describes the three frames as one work area and hands it to the core with the rounded
 * progress.
 */
#include "mixer_instance.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "rgba_frames.h"
#include "tubeoff/timeline.h"
#include "tubeoff/work_area.h"

namespace tubeoff::frei0r {

namespace {
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The widest frame whose RGBA row, 4 * width bytes, is a 32-bit stride.
constexpr std::int64_t kMaxWidth = kInt32Max / kOpaquePixelBytes;
}  // namespace

std::unique_ptr<MixerInstance> makeMixerInstance(unsigned int width, unsigned int height) noexcept
{
    if (width == 0 || height == 0) return nullptr;
    if (width > kMaxWidth || height > kInt32Max) return nullptr;
    // Every byte of the host's frames must be addressable.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(width) * height * kOpaquePixelBytes;
    // The side limits above keep the product under 2^62, so it cannot wrap before this test.
    if (frameBytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
    return std::unique_ptr<MixerInstance>(
        new (std::nothrow) MixerInstance{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 0.0, false, {}});
}

void renderMix(MixerInstance& mixer, const std::uint32_t* rgbaA, const std::uint32_t* rgbaB,
               std::uint32_t* rgbaOut) noexcept
{
    if (rgbaOut == rgbaA || rgbaOut == rgbaB) {
        const std::size_t pixels = static_cast<std::size_t>(mixer.width) * static_cast<std::size_t>(mixer.height);
        try {
            // The instance's size is fixed, so only the first in-place frame allocates. The
            // function is noexcept, so an exception that got out would end the process.
            mixer.inPlaceInput.resize(pixels);
        } catch (const std::bad_alloc&) {
            return;
        }
        std::copy(rgbaOut, rgbaOut + pixels, mixer.inPlaceInput.begin());
        // When both inputs are the output, both end up reading the one copy.
        if (rgbaA == rgbaOut) rgbaA = mixer.inPlaceInput.data();
        if (rgbaB == rgbaOut) rgbaB = mixer.inPlaceInput.data();
    }
    renderFrame(rgbaWorkArea(rgbaOut, rgbaA, rgbaB, mixer.width, mixer.height), hostProgress(mixer.progress));
}

}  // namespace tubeoff::frei0r
