// Pictures to frame memory and back, and the BMP file around frame memory.
#include <gtest/gtest.h>

#include <stb_image.h>

#include "tubeoff/frame_layout.h"
#include "support/seeded_bytes.h"
#include "tubeoff/pictures/frame_memory.h"
#include "tubeoff/pictures/image_encoding.h"

namespace tubeoff::pictures {
namespace {

// Filling from the seed gives neighbouring bytes different values, so a swapped channel, row or
// column shows up in a comparison where a flat colour would hide it.
RgbImage seededPicture(std::int32_t width, std::int32_t height, std::uint64_t seed)
{
    RgbImage picture(width, height);
    testing::SeededBytes(seed).fill(picture.rgb.data(), picture.rgb.size());
    return picture;
}

TEST(FrameMemory, BottomUpRowsOfBlueGreenRedWithZeroPadding)
{
    // Width 3: 9 pixel bytes and 3 padding bytes per row.
    RgbImage picture(3, 2);
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = static_cast<std::uint8_t>(i + 1);
    const FrameMemory bottomUp = toFrameMemory(picture, RowOrder::BottomUp);
    EXPECT_EQ(bottomUp.stride, 12);
    const std::vector<std::uint8_t> expectedBottomUp = {
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  // row 0: the picture's bottom line
        3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0,
    };
    EXPECT_EQ(bottomUp.bytes, expectedBottomUp);

    const FrameMemory topDown = toFrameMemory(picture, RowOrder::TopDown);
    const std::vector<std::uint8_t> expectedTopDown = {
        3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0,  // row 0: the picture's top line
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
    };
    EXPECT_EQ(topDown.bytes, expectedTopDown);
}

TEST(FrameMemory, RoundTripsEveryWidthOfPadding)
{
    // Rows are padded to a multiple of 4 bytes. Widths 1 to 4 take 3, 6, 9 and 12 pixel bytes and
    // so need 1, 2, 3 and 0 bytes of padding, which covers every remainder.
    for (std::int32_t width : {1, 2, 3, 4, 5, 33}) {
        for (RowOrder order : {RowOrder::BottomUp, RowOrder::TopDown}) {
            const RgbImage picture = seededPicture(width, 7, static_cast<std::uint64_t>(width));
            const FrameMemory frame = toFrameMemory(picture, order);
            EXPECT_EQ(frame.stride, rowStrideFor(width));
            EXPECT_EQ(frame.bytes.size(), static_cast<std::size_t>(frame.stride) * 7);
            RgbImage back(width, 7);
            // The order has to be the one given to toFrameMemory; the other one would return the
            // picture upside down.
            fromFrameMemory(frame, order, back);
            EXPECT_EQ(back.rgb, picture.rgb) << "width " << width;
        }
    }
}

TEST(BmpEncoding, PixelArrayIsTheFrameMemoryAndReadsBackAsThePicture)
{
    for (RowOrder order : {RowOrder::BottomUp, RowOrder::TopDown}) {
        const RgbImage picture = seededPicture(5, 3, 77);
        FrameMemory frame = toFrameMemory(picture, order);
        const std::vector<std::uint8_t> file = encodeBmp(frame, order);
        // The pixels follow a 14-byte file header and a 40-byte info header. Five pixels fill 15
        // bytes, padded to 16, so three rows make 48 bytes and the file 102.
        ASSERT_EQ(file.size(), 54 + frame.bytes.size());
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.end()), frame.bytes);
        // The height is a little-endian signed number at offset 22, and its sign alone tells the
        // row order: negative means the top line comes first.
        const std::int32_t height = file[22] | file[23] << 8 | file[24] << 16 | file[25] << 24;
        EXPECT_EQ(height, order == RowOrder::TopDown ? -3 : 3);

        // Another reader sees the same picture, the right way up.
        int width = 0;
        int rows = 0;
        int channels = 0;
        unsigned char* decoded = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &rows,
                                                       &channels, 3);
        // This has to end the test at once, because the pixel comparison below reads through the
        // pointer.
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + picture.rgb.size()), picture.rgb);
        stbi_image_free(decoded);
    }
}

}  // namespace
}  // namespace tubeoff::pictures
