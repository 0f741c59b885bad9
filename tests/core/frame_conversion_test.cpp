// Pictures into frame memory and back, in both row orders and both picture formats,
// against the layout written out pixel by pixel.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/seeded_bytes.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"

namespace tubeoff {
namespace {

// Both the frame and its expected copy start out filled with this, so a stray write past a row's
// pixels shows up as a difference.
constexpr std::uint8_t kPadding = 0xEE;

// Each case converts a seeded picture to frame memory, checks it against a layout computed here,
// then converts that same frame back and checks the picture.
TEST(FrameConversion, EveryFormatAndRowOrderMapsEachPixelAndLeavesThePadding)
{
    for (PictureFormat format : {PictureFormat::Rgb, PictureFormat::Rgba}) {
        const std::size_t channels = format == PictureFormat::Rgba ? 4 : 3;
        for (RowOrder order : {RowOrder::BottomUp, RowOrder::TopDown}) {
            // Rows take 3, 6, 9, 12, 15 and 51 pixel bytes, which covers every remainder modulo 4.
            for (std::int32_t width : {1, 2, 3, 4, 5, 17}) {
                const std::int32_t height = 3;
                SCOPED_TRACE(::testing::Message() << channels << " channels, "
                                                  << (order == RowOrder::TopDown ? "top-down" : "bottom-up")
                                                  << ", width " << width);
                const std::size_t lineBytes = static_cast<std::size_t>(width) * channels;
                std::vector<std::uint8_t> picture(lineBytes * height);
                // Channels stay below 8, so each width and format pair gets its own seed: width 5
                // with 4 channels gives 44.
                testing::SeededBytes(static_cast<std::uint64_t>(width) * 8 + channels).fill(picture.data(),
                                                                                             picture.size());
                const std::int32_t stride = rowStrideFor(width);
                std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride) * height, kPadding);
                pictureToFrameMemory(picture.data(), format, width, height, frame.data(), stride, order);

                std::vector<std::uint8_t> expectedFrame(frame.size(), kPadding);
                std::vector<std::uint8_t> expectedPicture = picture;
                for (std::int32_t y = 0; y < height; ++y) {
                    const std::int32_t line = order == RowOrder::TopDown ? y : height - 1 - y;
                    for (std::int32_t x = 0; x < width; ++x) {
                        const std::size_t in = static_cast<std::size_t>(line) * lineBytes + x * channels;
                        const std::size_t out = static_cast<std::size_t>(y) * stride + 3 * x;
                        // Frame pixels are three bytes with the picture's first and third channels
                        // swapped.
                        expectedFrame[out + 0] = picture[in + 2];
                        expectedFrame[out + 1] = picture[in + 1];
                        expectedFrame[out + 2] = picture[in + 0];
                        // The frame has no room for a fourth channel, so the way back must fill in
                        // 255.
                        if (channels == 4) expectedPicture[in + 3] = 255;
                    }
                }
                EXPECT_EQ(frame, expectedFrame);

                // Starting from zero, a fourth byte left unwritten would differ from the expected
                // 255.
                std::vector<std::uint8_t> back(picture.size(), 0);
                frameMemoryToPicture(frame.data(), stride, order, width, height, back.data(), format);
                EXPECT_EQ(back, expectedPicture);
            }
        }
    }
}

}  // namespace
}  // namespace tubeoff
