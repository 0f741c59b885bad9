/*
 * Builds the output frame a call should leave behind and describes the first byte where a real one
 * departs from it.
 */
#include "frame_compare.h"

namespace tubeoff::host {

// Starting from the earlier output means that bytes outside the rectangle, row padding included,
// must also be unchanged.
std::vector<std::uint8_t> expectedFrame(const HostFrames& frames, const Rect& rect, Expect expect)
{
    std::vector<std::uint8_t> want = frames.outputBefore();
    if (expect == Expect::Unchanged || rect.width <= 0 || rect.height <= 0) return want;
    const std::size_t stride = static_cast<std::size_t>(frames.stride());
    for (std::int32_t y = 0; y < rect.height; ++y) {
        for (std::int32_t i = 0; i < 3 * rect.width; ++i) {
            // Three bytes per pixel: at stride 112, a rectangle at column 3, row 2 starts at 2 *
            // 112 + 9 = 233.
            const std::size_t at = (rect.originY + y) * stride + 3 * rect.originX + i;
            want[at] = expect == Expect::CopyA ? frames.sourceA()[at] : expect == Expect::CopyB ? frames.sourceB()[at] : 0;
        }
    }
    return want;
}

std::string firstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                            std::int32_t stride)
{
    if (got.size() != want.size()) return "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            return "row " + std::to_string(i / stride) + " byte " + std::to_string(i % stride) + " is " +
                   std::to_string(got[i]) + ", expected " + std::to_string(want[i]);
        }
    }
    return {};
}

}  // namespace tubeoff::host
