#include "mixer_instance.h"

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

#include "rgba_frames.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/timeline.h"

namespace tubeoff::frei0r {

namespace {
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The widest frame whose padded 24-bit row, 3 * width + 3 bytes, is a positive 32-bit value.
constexpr std::int64_t kMaxWidth = (kInt32Max - 3) / 3;
}  // namespace

std::unique_ptr<MixerInstance> makeMixerInstance(unsigned int width, unsigned int height) noexcept
{
    if (width == 0 || height == 0) return nullptr;
    if (width > kMaxWidth || height > kInt32Max) return nullptr;
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    const std::int32_t stride = rowStrideFor(w);
    const auto frameBytes = static_cast<std::uint64_t>(stride) * height;
    // Every frame, ours and the host's RGBA ones, must be addressable in bytes.
    if (frameBytes > std::numeric_limits<std::ptrdiff_t>::max() / 4) return nullptr;
    if (static_cast<std::uint64_t>(width) * height > std::numeric_limits<std::ptrdiff_t>::max() / 4) return nullptr;
    try {
        const auto bytes = static_cast<std::size_t>(frameBytes);
        return std::unique_ptr<MixerInstance>(new MixerInstance{
            w, h, stride, std::vector<std::uint8_t>(bytes), std::vector<std::uint8_t>(bytes),
            std::vector<std::uint8_t>(bytes), 0.0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

float hostProgress(double progress)
{
    if (!(progress >= 0.0)) return 0.0f;
    if (progress > 1.0) return 1.0f;
    return static_cast<float>(progress);
}

void renderMix(MixerInstance& mixer, const std::uint32_t* rgbaA, const std::uint32_t* rgbaB, std::uint32_t* rgbaOut)
{
    rgbaToFrameMemory(rgbaA, mixer.width, mixer.height, mixer.sourceA.data(), mixer.rowStride);
    rgbaToFrameMemory(rgbaB, mixer.width, mixer.height, mixer.sourceB.data(), mixer.rowStride);
    const WorkArea work = makeWorkArea(mixer.output.data(), mixer.sourceA.data(), mixer.sourceB.data(), mixer.width,
                                       0, 0, mixer.width, mixer.height);
    renderFrame(work, hostProgress(mixer.progress));
    frameMemoryToRgba(mixer.output.data(), mixer.width, mixer.height, mixer.rowStride, rgbaOut);
}

}  // namespace tubeoff::frei0r
