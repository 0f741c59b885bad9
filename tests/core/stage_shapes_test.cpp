// Shapes of collapse stages 1 to 3, compared double for double with worked values, the
// hand-overs between stages, and the shapes of one-pixel-wide and one-row rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collapse/stages.h"

namespace tubeoff {
namespace {

using ShapesAt = StageShapes (*)(std::int32_t, std::int32_t, double);

struct NamedStage {
    const char* name;
    ShapesAt shapes;
    ToneFamily tone;
};

const NamedStage kStage1{"stage 1", stage1Shapes, ToneFamily::Dimming};
const NamedStage kStage2{"stage 2", stage2Shapes, ToneFamily::Whitening};
const NamedStage kStage3{"stage 3", stage3Shapes, ToneFamily::Whitening};

void expectSamePicture(const PictureRect& actual, const PictureRect& expected)
{
    EXPECT_EQ(actual.picLeft, expected.picLeft);
    EXPECT_EQ(actual.picRight, expected.picRight);
    EXPECT_EQ(actual.picTop, expected.picTop);
    EXPECT_EQ(actual.picBottom, expected.picBottom);
}

void expectSameTrapezoid(const ScanTrapezoid& actual, const ScanTrapezoid& expected)
{
    EXPECT_EQ(actual.scanTop, expected.scanTop);
    EXPECT_EQ(actual.scanBottom, expected.scanBottom);
    EXPECT_EQ(actual.scanTopLeft, expected.scanTopLeft);
    EXPECT_EQ(actual.scanTopRight, expected.scanTopRight);
    EXPECT_EQ(actual.scanBottomLeft, expected.scanBottomLeft);
    EXPECT_EQ(actual.scanBottomRight, expected.scanBottomRight);
}

// One row of a worked table. PictureRect fields run picLeft, picRight, picTop,
// picBottom; ScanTrapezoid fields run scanTop, scanBottom, scanTopLeft, scanTopRight,
// scanBottomLeft, scanBottomRight.
struct WorkedShapes {
    const NamedStage* stage;
    double s;
    PictureRect pic;
    ScanTrapezoid trap;
};

struct SizedShapes {
    std::int32_t width;
    std::int32_t height;
    WorkedShapes shapes;
};

const WorkedShapes kWorked720x480[] = {
    {&kStage1, 0.0, {0.0, 719.0, 0.0, 479.0}, {0.0, 479.0, 0.0, 719.0, 0.0, 719.0}},
    {&kStage1, 0.5, {44.9375, 674.0625, 59.875, 464.03125},
     {-89.875, 509.125, 37.747499999999995, 681.2525, 59.317499999999995, 659.6825}},
    {&kStage1, 1.0, {89.875, 629.125, 119.75, 449.0625},
     {-179.75, 539.25, 75.49499999999999, 643.505, 118.63499999999999, 600.365}},
    {&kStage2, 0.5, {89.875, 629.125, 196.689375, 376.1646875},
     {-3.664999999999992, 413.355, 75.49499999999999, 643.505, 118.63499999999999, 600.365}},
    {&kStage2, 1.0, {89.875, 629.125, 273.62875, 303.26687499999997},
     {172.42000000000002, 287.46000000000004, 75.495, 643.505, 118.63499999999999, 600.365}},
    {&kStage3, 0.0, {89.875, 629.125, 279.0175, 210.76000000000002},
     {172.42000000000002, 287.46000000000004, 75.495, 643.505, 118.63499999999999, 600.365}},
    {&kStage3, 0.5, {89.875, 629.125, 258.65999999999997, 290.9925},
     {172.42000000000002, 287.46000000000004, 75.495, 643.505, 118.63499999999999, 600.365}},
    {&kStage3, 1.0, {89.875, 629.125, 238.30250000000004, 371.225},
     {172.42000000000002, 287.46000000000004, 75.495, 643.505, 118.63499999999999, 600.365}},
};

TEST(StageShapes, Reproduce720x480Tables)
{
    for (const WorkedShapes& w : kWorked720x480) {
        SCOPED_TRACE(std::string(w.stage->name) + " at s = " + std::to_string(w.s));
        const StageShapes shapes = w.stage->shapes(720, 480, w.s);
        EXPECT_EQ(shapes.s, w.s);
        EXPECT_EQ(shapes.tone, w.stage->tone);
        expectSamePicture(shapes.pic, w.pic);
        expectSameTrapezoid(shapes.trap, w.trap);
    }
}

// Other sizes and stage times, where regrouping a sum or product, or swapping one of the
// neighbouring constants (0.21 and 0.20999999999999996, 0.33 and 0.32999999999999996,
// 0.42 and 1 - 0.58), changes at least one of the doubles. The values were derived
// independently of this code, one rounded double operation at a time.
const SizedShapes kWorkedOtherSizes[] = {
    {641, 359, {&kStage1, 0.7, {56.000000000000014, 584.0, 62.65000000000001, 342.33750000000003},
                {-112.0, 443.40000000000003, 47.03999999999999, 592.9599999999999, 73.91999999999999, 566.08}}},
    {97, 1013, {&kStage1, 0.1, {1.200000000000001, 94.80000000000001, 25.300000000000022, 1005.6750000000001},
                {-2.4000000000000004, 918.0000000000001, 1.0079999999999998, 94.992, 1.5839999999999999,
                 94.41600000000001}}},
    {641, 359, {&kStage1, 0.99, {79.20000000000002, 560.8, 88.60500000000002, 335.84875},
                {-158.4, 478.78, 66.52799999999999, 573.472, 104.544, 535.4559999999999}}},
    {641, 359, {&kStage2, 0.123456789, {80.0, 560.0, 103.6984566609175, 322.17237666562875},
                {-124.84444476435999, 448.78518546924, 67.19999999999999, 572.8, 105.59999999999998, 534.4}}},
    {1281, 721, {&kStage2, 0.6180339887498949, {160.0, 1120.0, 322.9512615978507, 539.5578513654606},
                 {33.02101437393995, 648.5108696700529, 134.39999999999998, 1145.6, 211.19999999999996,
                  1068.7999999999997}}},
    {353, 288, {&kStage3, 0.2, {44.0, 308.0, 162.29850000000005, 145.50900000000001},
                {106.46, 162.78, 36.959999999999994, 315.0400000000001, 58.08, 293.91999999999996}}},
    {353, 288, {&kStage3, 0.8, {44.0, 308.0, 147.6615, 203.19600000000003},
                {106.46, 162.78, 36.959999999999994, 315.0400000000001, 58.08, 293.91999999999996}}},
};

TEST(StageShapes, ReproduceOtherSizesDoubleForDouble)
{
    for (const SizedShapes& w : kWorkedOtherSizes) {
        SCOPED_TRACE(std::string(w.shapes.stage->name) + " " + std::to_string(w.width) + " x " +
                     std::to_string(w.height) + " at s = " + std::to_string(w.shapes.s));
        const StageShapes shapes = w.shapes.stage->shapes(w.width, w.height, w.shapes.s);
        EXPECT_EQ(shapes.tone, w.shapes.stage->tone);
        expectSamePicture(shapes.pic, w.shapes.pic);
        expectSameTrapezoid(shapes.trap, w.shapes.trap);
    }
}

// Each stage's last segment time gives s = 1 exactly, so the full path from r lands on
// the s = 1 rows of the tables. Stage 2 limits s to 1, so r beyond its end stays there.
TEST(StageShapes, SegmentTimeAtStageEndGivesTheLastTableRow)
{
    struct FromR {
        StageShapes (*collapse)(std::int32_t, std::int32_t, double);
        double r;
        const WorkedShapes* row;
    };
    const FromR cases[] = {
        {collapseStage1, 0.55, &kWorked720x480[2]},
        {collapseStage1, 0.275, &kWorked720x480[1]},
        {collapseStage2, 0.7, &kWorked720x480[4]},
        {collapseStage2, 0.75, &kWorked720x480[4]},
        {collapseStage2, 1.0, &kWorked720x480[4]},
        {collapseStage3, 0.85, &kWorked720x480[7]},
    };
    for (const FromR& c : cases) {
        SCOPED_TRACE(std::string(c.row->stage->name) + " at r = " + std::to_string(c.r));
        const StageShapes shapes = c.collapse(720, 480, c.r);
        EXPECT_EQ(shapes.s, c.row->s);
        expectSamePicture(shapes.pic, c.row->pic);
        expectSameTrapezoid(shapes.trap, c.row->trap);
    }
}

struct Size {
    std::int32_t width;
    std::int32_t height;
};

const Size kHandOverSizes[] = {{720, 480}, {640, 480}, {600, 480}, {1920, 1080}, {1, 1},   {2, 2},
                               {1, 9},     {9, 1},     {5, 7},     {33, 17},    {37, 29}, {4097, 3}};

TEST(StageShapes, Stage2StartsWhereStage1Ends)
{
    for (const Size& size : kHandOverSizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const StageShapes end1 = stage1Shapes(size.width, size.height, 1.0);
        const StageShapes start2 = stage2Shapes(size.width, size.height, 0.0);
        expectSamePicture(start2.pic, end1.pic);
        expectSameTrapezoid(start2.trap, end1.trap);
    }
}

TEST(StageShapes, Stage3HoldsTheTrapezoidStage2EndsWith)
{
    const double stage3Times[] = {0.0, 2.456433841520796e-07, 0.25, 0.5, 0.9999996532093394, 1.0};
    for (const Size& size : kHandOverSizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const ScanTrapezoid end2 = stage2Shapes(size.width, size.height, 1.0).trap;
        for (double s : stage3Times) {
            SCOPED_TRACE("stage 3 at s = " + std::to_string(s));
            expectSameTrapezoid(stage3Shapes(size.width, size.height, s).trap, end2);
        }
    }
}

// The x values of stage 2 may move in the last bit as s runs, and for a single row the
// trapezoid still straddles row 0.
TEST(StageShapes, Stage2LastBitAndSingleRowValues)
{
    const StageShapes wide0 = stage2Shapes(720, 480, 0.0);
    const StageShapes wide1 = stage2Shapes(720, 480, 1.0);
    EXPECT_EQ(wide0.trap.scanTopLeft, 75.49499999999999);
    EXPECT_EQ(wide1.trap.scanTopLeft, 75.495);

    EXPECT_EQ(stage2Shapes(2, 2, 0.0).trap.scanTopRight, 0.895);
    EXPECT_EQ(stage2Shapes(2, 2, 1.0).trap.scanTopRight, 0.8950000000000001);

    const StageShapes row0 = stage2Shapes(720, 1, 0.0);
    const StageShapes row1 = stage2Shapes(720, 1, 1.0);
    EXPECT_EQ(row0.trap.scanTop, -179.75);
    EXPECT_EQ(row0.trap.scanBottom, 539.25);
    EXPECT_EQ(row1.trap.scanTop, -28.76000000000002);
    EXPECT_EQ(row1.trap.scanBottom, 86.28000000000006);
}

// Where stage 1's last scan-line row falls for three common frame shapes.
TEST(StageShapes, Stage1EndsWithBottomEdgeRowFromTheWidth)
{
    struct Case {
        Size size;
        double scanBottom;
    };
    const Case cases[] = {{{720, 480}, 539.25}, {{640, 480}, 479.25}, {{600, 480}, 449.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width));
        EXPECT_EQ(stage1Shapes(c.size.width, c.size.height, 1.0).trap.scanBottom, c.scanBottom);
    }
    // Just after the start the edge rows leave the rectangle: above row 0, and below or
    // above the last row depending on whether 0.75 * w1 exceeds h1.
    const double tiny = 1e-9;
    const StageShapes wide = stage1Shapes(720, 480, tiny);
    EXPECT_LT(wide.trap.scanTop, 0.0);
    EXPECT_GT(wide.trap.scanBottom, 479.0);
    const StageShapes narrow = stage1Shapes(600, 480, tiny);
    EXPECT_LT(narrow.trap.scanTop, 0.0);
    EXPECT_LT(narrow.trap.scanBottom, 479.0);
}

const double kSomeStageTimes[] = {0.0, 1e-7, 0.125, 0.3, 0.5, 0.75, 0.9999999, 1.0};

// A rectangle one pixel wide: every x value collapses to 0, the picture rectangle is
// empty, and the trapezoid of stages 2 and 3 is flat on one row.
TEST(StageShapes, OnePixelWide)
{
    const std::int32_t heights[] = {1, 2, 9, 480};
    for (std::int32_t height : heights) {
        const double h1 = height - 1;
        for (double s : kSomeStageTimes) {
            SCOPED_TRACE("height " + std::to_string(height) + " s = " + std::to_string(s));
            for (const NamedStage* stage : {&kStage1, &kStage2, &kStage3}) {
                SCOPED_TRACE(stage->name);
                const StageShapes shapes = stage->shapes(1, height, s);
                EXPECT_EQ(shapes.pic.picLeft, 0.0);
                EXPECT_EQ(shapes.pic.picRight, 0.0);
                EXPECT_EQ(shapes.trap.scanTopLeft, 0.0);
                EXPECT_EQ(shapes.trap.scanTopRight, 0.0);
                EXPECT_EQ(shapes.trap.scanBottomLeft, 0.0);
                EXPECT_EQ(shapes.trap.scanBottomRight, 0.0);
            }
            const ScanTrapezoid t1 = stage1Shapes(1, height, s).trap;
            EXPECT_EQ(t1.scanTop, 0.0);
            EXPECT_EQ(t1.scanBottom, (1.0 - s) * h1);
            const ScanTrapezoid t2 = stage2Shapes(1, height, s).trap;
            EXPECT_EQ(t2.scanTop, (h1 * s) * 0.42);
            EXPECT_EQ(t2.scanBottom, t2.scanTop);
            const ScanTrapezoid t3 = stage3Shapes(1, height, s).trap;
            EXPECT_EQ(t3.scanTop, h1 * 0.42);
            EXPECT_EQ(t3.scanBottom, t3.scanTop);
        }
    }
}

// A single row: the picture rectangle is empty and, for a width above 1, the trapezoid
// keeps row 0 inside it; above a width of 1 no stage's trapezoid is ever flat.
TEST(StageShapes, OneRowHighAndNeverFlatAboveWidthOne)
{
    const std::int32_t widths[] = {2, 3, 5, 720, 1921};
    for (std::int32_t width : widths) {
        for (double s : kSomeStageTimes) {
            for (const NamedStage* stage : {&kStage1, &kStage2, &kStage3}) {
                SCOPED_TRACE(std::string(stage->name) + " width " + std::to_string(width) +
                             " s = " + std::to_string(s));
                const StageShapes row = stage->shapes(width, 1, s);
                EXPECT_EQ(row.pic.picTop, 0.0);
                EXPECT_EQ(row.pic.picBottom, 0.0);
                if (s > 0.0 || stage != &kStage1) {
                    EXPECT_LT(row.trap.scanTop, 0.0);
                    EXPECT_GT(row.trap.scanBottom, 0.0);
                }
                // Stage 1's edge rows are w1 * s + (1 - s) * h1 apart, apart from s = 0
                // on one row; the later stages keep more than 0.15 * w1 between them.
                for (std::int32_t height : {1, 2, 480}) {
                    const ScanTrapezoid t = stage->shapes(width, height, s).trap;
                    if (stage != &kStage1) {
                        EXPECT_GT(t.scanBottom - t.scanTop, 0.15 * (width - 1));
                    } else if (s > 0.0) {
                        EXPECT_GT(t.scanBottom - t.scanTop, 0.0);
                    }
                }
            }
        }
    }
}

// Stage 3's picture band is empty (top below bottom in buffer order) until s = 19/56 and
// open after it; stage 2's band stays open to the end.
TEST(StageShapes, Stage3BandOpensAtNineteenFiftySixths)
{
    const double opening = 19.0 / 56.0;
    const double times[] = {0.0, 0.1, 0.3, opening - 1e-6, opening + 1e-6, 0.5, 0.9, 1.0};
    for (const Size& size : {Size{720, 480}, Size{33, 17}, Size{5, 1000}}) {
        for (double s : times) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                         " s = " + std::to_string(s));
            const PictureRect band = stage3Shapes(size.width, size.height, s).pic;
            EXPECT_EQ(band.picTop < band.picBottom, s > opening);
            const PictureRect band2 = stage2Shapes(size.width, size.height, s).pic;
            EXPECT_LT(band2.picTop, band2.picBottom);
        }
    }
}

}  // namespace
}  // namespace tubeoff
