// Clip B brought to clip A's frame: pad, crop and stretch keep or fill the picture's shape.
#include <gtest/gtest.h>

#include "frame_converter.h"

namespace tubeoff::media {
namespace {

// Runs fitPicture over a table of source and output sizes with their pixel aspects, and compares
// the two rectangles it returns. The crop is measured in the source's pixels, the place in the
// output's. In the table, padding keeps the whole source and shrinks the place, cropping fills the
// output and shrinks the crop, and stretching keeps both whole.
struct FitCase {
    const char* name;
    std::int32_t sourceWidth, sourceHeight;
    AVRational sourceAspect;
    std::int32_t width, height;
    AVRational aspect;
    Fit fit;
    Rect crop;
    Rect place;
};

// The checks don't stop at the first mismatch, so one failure shows all four numbers; the label
// tells crop from place.
void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
}

TEST(FitPicture, KeepsTheShapeOfBsPicture)
{
    const AVRational square{1, 1};
    // Padding 40x40 into 66x50 scales it to 50x50 and halves the 16 spare columns into x = 8.
    // Cropping keeps 40 * 50 / 66 = 30.3, so 30 rows, starting at (40 - 30) / 2 = 5. The 4000x1
    // line would be 0.0025 rows high; it is held at 1, and the 9 spare rows put it at y = 4.
    const FitCase cases[] = {
        {"same shape", 320, 180, square, 1920, 1080, square, Fit::Pad, {0, 0, 320, 180}, {0, 0, 1920, 1080}},
        {"square into wide: bars left and right", 40, 40, square, 66, 50, square, Fit::Pad, {0, 0, 40, 40},
         {8, 0, 50, 50}},
        {"wide into 4:3: bars above and below", 1920, 1080, square, 640, 480, square, Fit::Pad, {0, 0, 1920, 1080},
         {0, 60, 640, 360}},
        {"square into wide: cut above and below", 40, 40, square, 66, 50, square, Fit::Crop, {0, 5, 40, 30},
         {0, 0, 66, 50}},
        {"wide into 4:3: cut left and right", 1920, 1080, square, 640, 480, square, Fit::Crop, {240, 0, 1440, 1080},
         {0, 0, 640, 480}},
        {"stretch ignores the shape", 40, 40, square, 66, 50, square, Fit::Stretch, {0, 0, 40, 40}, {0, 0, 66, 50}},
        // 720x576 with 16:15 pixels shows 4:3, as does 640x480 with square pixels.
        {"pixel aspect of B", 720, 576, AVRational{16, 15}, 640, 480, square, Fit::Pad, {0, 0, 720, 576},
         {0, 0, 640, 480}},
        // 1440x1080 with 4:3 pixels shows 16:9, as 1920x1080 does.
        {"pixel aspect of the output", 1920, 1080, square, 1440, 1080, AVRational{4, 3}, Fit::Pad,
         {0, 0, 1920, 1080}, {0, 0, 1440, 1080}},
        {"a line of B stays at least one pixel", 4000, 1, square, 10, 10, square, Fit::Pad, {0, 0, 4000, 1},
         {0, 4, 10, 1}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = fitPicture(c.sourceWidth, c.sourceHeight, c.sourceAspect, c.width, c.height, c.aspect,
                                       c.fit);
        expectRect(p.crop, c.crop, "crop");
        expectRect(p.place, c.place, "place");
    }
}

}  // namespace
}  // namespace tubeoff::media
