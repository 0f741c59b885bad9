// The mapping between frei0r's RGBA frames and the effect's 24-bit frame memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rgba_frames.h"
#include "tubeoff/frame_layout.h"
#include "support/seeded_bytes.h"

namespace tubeoff::frei0r {
namespace {

constexpr std::uint8_t kPadding = 0xEE;

TEST(RgbaFrames, LaysThePictureOutBottomLineFirstInBlueGreenRedOrder)
{
    // Two lines of two pixels, top line first, R G B A each.
    const std::vector<std::uint8_t> rgba = {
        1, 2, 3, 4, 5, 6, 7, 8,          // top line
        9, 10, 11, 12, 13, 14, 15, 16,   // bottom line
    };
    std::vector<std::uint32_t> frame(4);
    std::memcpy(frame.data(), rgba.data(), rgba.size());

    std::vector<std::uint8_t> memory(2 * 8, kPadding);  // rows of 6 bytes padded to 8
    rgbaToFrameMemory(frame.data(), 2, 2, memory.data(), 8);
    const std::vector<std::uint8_t> expected = {
        11, 10, 9, 15, 14, 13, kPadding, kPadding,  // row 0: the bottom line
        3, 2, 1, 7, 6, 5, kPadding, kPadding,       // row 1: the top line
    };
    EXPECT_EQ(memory, expected);

    std::vector<std::uint32_t> back(4, 0);
    frameMemoryToRgba(memory.data(), 2, 2, 8, back.data());
    std::vector<std::uint8_t> backBytes(16);
    std::memcpy(backBytes.data(), back.data(), backBytes.size());
    const std::vector<std::uint8_t> opaque = {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 15, 255};
    EXPECT_EQ(backBytes, opaque);
}

TEST(RgbaFrames, RoundTripsEveryRowPaddingAndLeavesThePaddingAlone)
{
    for (std::int32_t width = 1; width <= 9; ++width) {
        for (std::int32_t height : {1, 2, 5}) {
            SCOPED_TRACE(::testing::Message() << width << " x " << height);
            const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            std::vector<std::uint32_t> frame(pixels);
            testing::SeededBytes(static_cast<std::uint64_t>(width * 10 + height))
                .fill(reinterpret_cast<std::uint8_t*>(frame.data()), pixels * 4);
            for (auto& pixel : frame) reinterpret_cast<std::uint8_t*>(&pixel)[3] = 255;

            const std::int32_t stride = rowStrideFor(width);
            std::vector<std::uint8_t> memory(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height),
                                             kPadding);
            rgbaToFrameMemory(frame.data(), width, height, memory.data(), stride);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t i = 3 * width; i < stride; ++i) {
                    EXPECT_EQ(memory[static_cast<std::size_t>(y * stride + i)], kPadding) << "row " << y << " byte " << i;
                }
            }
            std::vector<std::uint32_t> back(pixels, 0);
            frameMemoryToRgba(memory.data(), width, height, stride, back.data());
            EXPECT_EQ(back, frame);
        }
    }
}

}  // namespace
}  // namespace tubeoff::frei0r
