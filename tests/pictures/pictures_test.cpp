// The pictures the tool draws itself: sample clips, labels and the contact sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "tubeoff/pictures/contact_sheet.h"
#include "tubeoff/pictures/label_font.h"
#include "tubeoff/pictures/sample_pictures.h"

namespace tubeoff::pictures {
namespace {

TEST(SamplePictures, DrawAtAnySizeWithTheirTopAtTheTop)
{
    // The tiny sizes leave less than a pixel for many details of the drawings; they must still
    // give a full buffer of width * height * 3 bytes.
    for (PictureSize size : {PictureSize{1, 1}, PictureSize{2, 1}, PictureSize{1, 3}, PictureSize{720, 480}}) {
        const RgbImage bars = sampleColourBars(size);
        const RgbImage landscape = sampleLandscape(size);
        EXPECT_EQ(bars.rgb.size(), static_cast<std::size_t>(size.width) * size.height * 3);
        EXPECT_EQ(landscape.rgb.size(), bars.rgb.size());
    }
    const RgbImage landscape = sampleLandscape({720, 480});
    // The pointer leads to the pixel's red, green and blue bytes, in that order.
    const std::uint8_t* sky = landscape.pixel(0, 0);
    const std::uint8_t* ground = landscape.pixel(0, 479);
    EXPECT_GT(sky[2], sky[1]);       // blue above
    EXPECT_GT(ground[1], ground[2]);  // green below
    const RgbImage bars = sampleColourBars({720, 480});
    const std::uint8_t* white = bars.pixel(30, 30);
    const std::uint8_t* blue = bars.pixel(700, 30);
    // Only relations between channels are checked, so the exact shades may change: white has equal
    // red and blue, and the grid line is merely darker than the bar around it.
    EXPECT_EQ(white[0], white[2]);
    EXPECT_GT(blue[2], blue[0]);
    EXPECT_LT(bars.pixel(12, 30)[0], white[0]);  // a grid line
}

TEST(ContactSheet, ThumbnailsKeepTheFrameProportions)
{
    // The longer side becomes 192 and the other follows in proportion, also when that enlarges the
    // frame, as for 100x100. For 45x31 the height is 31 * 192 / 45, or 132.3, which gives 132. For
    // 16384x1 it would be about 0.01, so the short side is held at 1.
    const struct {
        PictureSize frame;
        PictureSize thumbnail;
    } cases[] = {
        {{720, 480}, {192, 128}}, {{480, 720}, {128, 192}}, {{100, 100}, {192, 192}},
        {{16384, 1}, {192, 1}},   {{1, 16384}, {1, 192}},   {{45, 31}, {192, 132}},
    };
    for (const auto& c : cases) {
        const PictureSize fitted = fitInBox(c.frame, ContactSheet::kThumbnailBox);
        EXPECT_EQ(fitted.width, c.thumbnail.width) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(fitted.height, c.thumbnail.height) << c.frame.width << "x" << c.frame.height;
    }
}

// The rows of target that differ from the background value.
std::vector<std::int32_t> inkedRows(const RgbImage& target, std::uint8_t background)
{
    // Rows are added from the top down, so callers can take front() as the highest and back() as
    // the lowest inked row.
    std::vector<std::int32_t> rows;
    for (std::int32_t y = 0; y < target.height; ++y) {
        const auto begin = target.rgb.begin() + static_cast<std::ptrdiff_t>(y) * target.width * 3;
        // One differing byte in any channel is enough to count the row.
        if (std::any_of(begin, begin + target.width * 3, [&](std::uint8_t v) { return v != background; })) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(LabelFont, DrawsWithinItsLineWithEitherFont)
{
    const LabelFont trueType;
    // A path that cannot be opened forces the built-in font. Nothing asserts that trueType found a
    // font file, so the test also works on a machine without one.
    const LabelFont builtIn("/nonexistent/font.ttf");
    EXPECT_FALSE(builtIn.usesTrueType());
    for (const LabelFont* font : {&trueType, &builtIn}) {
        RgbImage target(120, 40);
        const std::int32_t top = 10;
        font->draw(target, 5, top, "49   0.97959185", {255, 255, 255});
        const std::vector<std::int32_t> rows = inkedRows(target, 0);
        // Must stop here when nothing was drawn, since front() and back() of an empty vector are
        // undefined.
        ASSERT_FALSE(rows.empty()) << (font->usesTrueType() ? "TrueType" : "built-in");
        EXPECT_GE(rows.front(), top);
        // The line covers top up to, but not including, top + lineHeight(), so that labels on
        // successive lines do not overlap.
        EXPECT_LT(rows.back(), top + font->lineHeight());
        // Text running off the right edge is clipped (the sanitizer build sees any stray write).
        RgbImage narrow(6, 40);
        font->draw(narrow, 0, top, "0000000000", {255, 255, 255});
        EXPECT_FALSE(inkedRows(narrow, 0).empty());
    }
}

TEST(ContactSheet, PlacesThumbnailsLeftToRightThenDown)
{
    const LabelFont font;
    // At ten columns, 23 frames make rows of 10, 10 and 3, so a partly filled last row is covered
    // too.
    constexpr std::int32_t kFrames = 23;
    ContactSheet sheet({64, 32}, kFrames, font);
    const PictureSize thumb = sheet.thumbnailSize();
    EXPECT_EQ(thumb.width, 192);
    EXPECT_EQ(thumb.height, 96);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        RgbImage thumbnail(thumb.width, thumb.height);
        for (std::size_t at = 0; at < thumbnail.rgb.size(); at += 3) {
            // Gives each frame its own red value, 100 to 122, by which it is found again in the
            // finished sheet.
            thumbnail.rgb[at] = static_cast<std::uint8_t>(100 + i);
            thumbnail.rgb[at + 1] = 7;  // labels and background are grey: never this
            thumbnail.rgb[at + 2] = 200;
        }
        sheet.place(i, thumbnail, std::to_string(i));
    }
    const RgbImage& picture = sheet.picture();
    const auto isThumbnailOf = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
        const std::uint8_t* p = picture.pixel(x, y);
        return p[0] == value && p[1] == 7 && p[2] == 200;
    };
    // Ten columns, three rows; each cell's thumbnail corners hold its frame's value.
    std::int32_t previousLeft = -1;
    // Starting below zero lets frame 0 pass the check for a new row even if its thumbnail touches
    // the sheet's top edge.
    std::int32_t previousTop = -1;
    for (std::int32_t i = 0; i < kFrames; ++i) {
        const std::uint8_t value = static_cast<std::uint8_t>(100 + i);
        std::int32_t left = -1;
        std::int32_t top = -1;
        // The scan goes line by line, so the first match is the thumbnail's top left corner. The
        // break leaves only the inner loop; the left < 0 condition ends the outer one.
        for (std::int32_t y = 0; y < picture.height && left < 0; ++y) {
            for (std::int32_t x = 0; x < picture.width; ++x) {
                if (isThumbnailOf(x, y, value)) {
                    left = x;
                    top = y;
                    break;
                }
            }
        }
        ASSERT_GE(left, 0) << "frame " << i;
        // The opposite corner lies 191 pixels right and 95 down. Finding the same value there
        // shows that the thumbnail was neither clipped nor covered by a later cell or label at
        // that point.
        EXPECT_TRUE(isThumbnailOf(left + thumb.width - 1, top + thumb.height - 1, value)) << "frame " << i;
        // Frames 10 and 20 must lie lower than the frame before them; all others share its top and
        // lie further right.
        if (i % ContactSheet::kMaxColumns == 0) {
            EXPECT_GT(top, previousTop) << "frame " << i << " starts a row";
        } else {
            EXPECT_EQ(top, previousTop) << "frame " << i;
            EXPECT_GT(left, previousLeft) << "frame " << i;
        }
        previousLeft = left;
        previousTop = top;
    }
    // Ten thumbnails take 1920 pixels and eleven would take 2112, so there is some spacing, but in
    // total less than one thumbnail's width. The height must exceed 3 * 96, which leaves room for
    // labels.
    EXPECT_GT(picture.width, ContactSheet::kMaxColumns * thumb.width);
    EXPECT_LT(picture.width, (ContactSheet::kMaxColumns + 1) * thumb.width);
    EXPECT_GT(picture.height, 3 * thumb.height);
}

}  // namespace
}  // namespace tubeoff::pictures
