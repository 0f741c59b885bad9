// The core's view of frei0r's RGBA frames: row 0 at the bottom line, rows 4 * width bytes
// apart going up, pixels of four bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rgba_frames.h"

namespace tubeoff::frei0r {
namespace {

// Byte k of pixel x on row y of a work area's frame.
const std::uint8_t* byteOf(const std::uint8_t* row0, const WorkArea& work, std::int32_t x, std::int32_t y, int k)
{
    return row0 + rowOffset(work, y) + pixelOffset(work, x) + k;
}

TEST(RgbaFrames, RowZeroIsTheBottomLineAndEveryPixelIsItsOwnFourBytes)
{
    for (std::int32_t width : {1, 2, 5}) {
        for (std::int32_t height : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << width << " x " << height);
            const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            std::vector<std::uint32_t> output(pixels);
            std::vector<std::uint32_t> clipA(pixels);
            std::vector<std::uint32_t> clipB(pixels);
            const WorkArea work = rgbaWorkArea(output.data(), clipA.data(), clipB.data(), width, height);
            EXPECT_EQ(work.width, width);
            EXPECT_EQ(work.height, height);
            EXPECT_EQ(work.pixelBytes, 4);
            EXPECT_EQ(work.rowStride, -4 * width);
            // Pixel (x, y) of the work area is pixel x of line height - 1 - y, top line first.
            const auto* a = reinterpret_cast<const std::uint8_t*>(clipA.data());
            const auto* b = reinterpret_cast<const std::uint8_t*>(clipB.data());
            const auto* out = reinterpret_cast<const std::uint8_t*>(output.data());
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                    for (int k = 0; k < 4; ++k) {
                        EXPECT_EQ(byteOf(work.sourceARow0, work, x, y, k), a + at + k);
                        EXPECT_EQ(byteOf(work.sourceBRow0, work, x, y, k), b + at + k);
                        EXPECT_EQ(byteOf(work.outputRow0, work, x, y, k), out + at + k);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tubeoff::frei0r
