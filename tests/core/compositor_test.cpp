// The two-layer compositor on tiny rectangles: which clip A pixel each output pixel
// samples, the row and black rules of both families, and the tone of each layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "collapse/compositor.h"
#include "collapse/tone.h"
#include "collapse/trapezoid_rows.h"
#include "tubeoff/frame_layout.h"

namespace tubeoff {
namespace {

// Output bytes start at this value, which no case below produces.
constexpr std::uint8_t kUnwritten = 0xEE;

// Clip A and the output for a working rectangle that fills its frames, row padding
// included; each buffer ends at the frame's last byte.
class TinyTube {
public:
    TinyTube(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), stride_(rowStrideFor(width)),
          output_(static_cast<std::size_t>(stride_) * height, kUnwritten),
          clipA_(static_cast<std::size_t>(stride_) * height, 0)
    {
    }

    // Component 0 is 2 * (5 * row + col + 1), component 1 is 2 * (60 + row) and
    // component 2 is 2 * (90 + col): every pixel names its own place, in even bytes, so
    // halving them (the whitening family at s = 0) keeps them whole.
    static std::uint8_t encoded(int row, int col, int k)
    {
        const int values[3] = {2 * (5 * row + col + 1), 2 * (60 + row), 2 * (90 + col)};
        return static_cast<std::uint8_t>(values[k]);
    }

    void encodeClipA()
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                for (int k = 0; k < 3; ++k) clipA_[at(x, y) + k] = encoded(y, x, k);
            }
        }
    }

    // Component 0 is the row, component 1 the column and component 2 is 200.
    void encodeRowAndColumn()
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                clipA_[at(x, y)] = static_cast<std::uint8_t>(y);
                clipA_[at(x, y) + 1] = static_cast<std::uint8_t>(x);
                clipA_[at(x, y) + 2] = 200;
            }
        }
    }

    void fillClipARow(int y, std::uint8_t value)
    {
        for (int i = 0; i < 3 * width_; ++i) clipA_[at(0, y) + i] = value;
    }

    void compose(const PictureRect& pic, const ScanTrapezoid& trap, ToneFamily tone, double s)
    {
        const WorkArea work{output_.data(), clipA_.data(), nullptr, stride_, width_, height_};
        composeTube(work, pic, trap, tone, s);
    }

    std::uint8_t out(int x, int y, int k) const { return output_[at(x, y) + k]; }

    bool paddingUnchanged() const
    {
        for (int y = 0; y < height_; ++y) {
            for (int i = 3 * width_; i < stride_; ++i) {
                if (output_[static_cast<std::size_t>(y) * stride_ + i] != kUnwritten) return false;
            }
        }
        return true;
    }

private:
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * stride_ + 3 * x; }

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t stride_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> clipA_;
};

const PictureRect kNoPicture{0.0, 0.0, 0.0, 0.0};
const PictureRect kWholePicture{0.0, 4.0, 0.0, 4.0};
// Rows 10 to 12: below every rectangle used here.
const ScanTrapezoid kNoScanLines{10.0, 12.0, 0.0, 4.0, 0.0, 4.0};

// Expected output as a grid, one string per row, one token per pixel: "--" is black and
// "rc" the clip A pixel of row r and column c.
struct SamplingCase {
    const char* name;
    ToneFamily tone;
    PictureRect pic;
    ScanTrapezoid trap;
    std::vector<const char*> expected;
};

const SamplingCase kSamplingCases[] = {
    {"picture rectangle 1..3 x 1..3",
     ToneFamily::Dimming,
     {1.0, 3.0, 1.0, 3.0},
     kNoScanLines,
     {"-- -- -- -- --", "-- 00 02 04 --", "-- 20 22 24 --", "-- 40 42 44 --", "-- -- -- -- --"}},
    {"trapezoid 0..4 narrowing to 1..3",
     ToneFamily::Dimming,
     kNoPicture,
     {0.0, 4.0, 0.0, 4.0, 1.0, 3.0},
     {"00 01 02 03 04", "-- -- -- -- --", "-- 20 22 23 --", "-- -- -- -- --", "-- 40 42 44 --"}},
    {"both layers: scan lines over the picture on even rows only",
     ToneFamily::Dimming,
     {1.0, 3.0, 1.0, 3.0},
     {0.0, 4.0, 0.0, 4.0, 1.0, 3.0},
     {"00 01 02 03 04", "-- 00 02 04 --", "-- 20 22 23 --", "-- 40 42 44 --", "-- 40 42 44 --"}},
    {"trapezoid from row -2 to row 2 is cut at row 0",
     ToneFamily::Dimming,
     kNoPicture,
     {-2.0, 2.0, 0.0, 4.0, 0.0, 4.0},
     {"20 21 22 23 24", "-- -- -- -- --", "40 41 42 43 44", "-- -- -- -- --", "-- -- -- -- --"}},
    {"flat trapezoid on even row 2 blacks its span",
     ToneFamily::Dimming,
     kWholePicture,
     {2.0, 2.0, 1.0, 3.0, 1.0, 3.0},
     {"00 01 02 03 04", "10 11 12 13 14", "20 -- -- -- 24", "30 31 32 33 34", "40 41 42 43 44"}},
    {"flat trapezoid on odd row 3 draws nothing",
     ToneFamily::Dimming,
     kWholePicture,
     {3.0, 3.0, 0.0, 4.0, 0.0, 4.0},
     {"00 01 02 03 04", "10 11 12 13 14", "20 21 22 23 24", "30 31 32 33 34", "40 41 42 43 44"}},
    {"flat trapezoid between rows draws nothing",
     ToneFamily::Dimming,
     kWholePicture,
     {2.5, 2.5, 0.0, 4.0, 0.0, 4.0},
     {"00 01 02 03 04", "10 11 12 13 14", "20 21 22 23 24", "30 31 32 33 34", "40 41 42 43 44"}},
    {"flat trapezoid in the whitening family is drawn like the dimming one",
     ToneFamily::Whitening,
     kWholePicture,
     {2.0, 2.0, 1.0, 3.0, 1.0, 3.0},
     {"00 01 02 03 04", "10 11 12 13 14", "20 -- -- -- 24", "30 31 32 33 34", "40 41 42 43 44"}},
    {"zero-width row span is black over the picture",
     ToneFamily::Dimming,
     kWholePicture,
     {0.0, 4.0, 2.0, 2.0, 2.0, 2.0},
     {"00 01 -- 03 04", "10 11 12 13 14", "20 21 -- 23 24", "30 31 32 33 34", "40 41 -- 43 44"}},
    {"dimming draws no scan lines when scanTop is below scanBottom",
     ToneFamily::Dimming,
     kWholePicture,
     {4.0, 0.0, 0.0, 4.0, 0.0, 4.0},
     {"00 01 02 03 04", "10 11 12 13 14", "20 21 22 23 24", "30 31 32 33 34", "40 41 42 43 44"}},
    {"whitening shows clip A upside down when scanTop is below scanBottom",
     ToneFamily::Whitening,
     kNoPicture,
     {4.0, 0.0, 0.0, 4.0, 0.0, 4.0},
     {"40 41 42 43 44", "-- -- -- -- --", "20 21 22 23 24", "-- -- -- -- --", "00 01 02 03 04"}},
    {"one pixel wide: the picture samples column 0",
     ToneFamily::Dimming,
     {-1.0, 1.0, 0.0, 4.0},
     kNoScanLines,
     {"00", "10", "20", "30", "40"}},
    {"one pixel wide: the scan lines sample column 0",
     ToneFamily::Dimming,
     kNoPicture,
     {0.0, 4.0, -1.0, 1.0, -1.0, 1.0},
     {"00", "--", "20", "--", "40"}},
};

TEST(Compositor, SamplesTheExpectedClipAPixels)
{
    for (const SamplingCase& c : kSamplingCases) {
        SCOPED_TRACE(c.name);
        const auto height = static_cast<std::int32_t>(c.expected.size());
        const auto width = static_cast<std::int32_t>((std::string(c.expected[0]).size() + 1) / 3);
        TinyTube tube(width, height);
        tube.encodeClipA();
        tube.compose(c.pic, c.trap, c.tone, 0.0);
        // At s = 0 the dimming family passes samples through and the whitening family
        // halves them where a single layer shows.
        const int divisor = c.tone == ToneFamily::Whitening ? 2 : 1;
        for (int y = 0; y < height; ++y) {
            const std::string row = c.expected[y];
            for (int x = 0; x < width; ++x) {
                const std::string token = row.substr(3 * x, 2);
                for (int k = 0; k < 3; ++k) {
                    const int expected =
                        token == "--" ? 0 : TinyTube::encoded(token[0] - '0', token[1] - '0', k) / divisor;
                    EXPECT_EQ(tube.out(x, y, k), expected) << "pixel (" << x << ", " << y << ") byte " << k
                                                           << ", expected " << token;
                }
            }
        }
        EXPECT_TRUE(tube.paddingUnchanged());
    }
}

// Sample indices divide before they multiply: with 49 as both span and last index,
// (i / 49) * 49 falls just short of i for these i, so they take the index below, in both
// layers, for rows and columns alike.
TEST(Compositor, SampleIndexDividesBeforeMultiplying)
{
    const int shortOfWhole[] = {1, 2, 4, 8, 16, 27, 32};
    int sampled[50];
    for (int i = 0; i < 50; ++i) sampled[i] = i;
    for (int i : shortOfWhole) sampled[i] = i - 1;

    TinyTube tube(50, 50);
    tube.encodeRowAndColumn();
    tube.compose({0.0, 49.0, 0.0, 49.0}, {0.0, 49.0, 0.0, 49.0, 0.0, 49.0}, ToneFamily::Dimming, 0.0);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(tube.out(x, y, 0), sampled[y]) << "row sampled for pixel (" << x << ", " << y << ")";
            ASSERT_EQ(tube.out(x, y, 1), sampled[x]) << "column sampled for pixel (" << x << ", " << y << ")";
            ASSERT_EQ(tube.out(x, y, 2), 200) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(tube.paddingUnchanged());
}

TEST(Compositor, SlopesOfTheTrapezoid)
{
    const TrapezoidSlopes narrowing = trapezoidSlopes({0.0, 4.0, 0.0, 4.0, 1.0, 3.0});
    EXPECT_EQ(narrowing.left, 0.25);
    EXPECT_EQ(narrowing.right, -0.25);
    const TrapezoidSlopes flat = trapezoidSlopes({2.0, 2.0, 1.0, 3.0, 0.0, 9.0});
    EXPECT_EQ(flat.left, 0.0);
    EXPECT_EQ(flat.right, 0.0);
}

// Tone of each layer. Clip A rows 0 and 1 hold the picture sample and rows 2 to 4 the
// scan-line sample; the picture covers the whole rectangle and the trapezoid runs from
// row -4 to row 4, so output row 0 shows the scan-line sample over the picture sample and
// the odd output row 1 the picture sample alone. -1 leaves a layer out.
struct ToneCase {
    ToneFamily tone;
    double s;
    int pictureSample;
    int scanSample;
    int underScanLines;  // output row 0
    int pictureOnly;     // output row 1
};

const ToneCase kToneCases[] = {
    {ToneFamily::Dimming, 0.5, 100, 200, 168, 75},
    {ToneFamily::Dimming, 0.5, 255, -1, 191, 191},
    {ToneFamily::Dimming, 1.0, 255, -1, 127, 127},
    {ToneFamily::Dimming, 1.0, 100, 100, 75, 50},
    {ToneFamily::Whitening, 1.0, 0, 0, 255, 128},
    {ToneFamily::Whitening, 1.0, 100, 0, 255, 178},
    {ToneFamily::Whitening, 1.0, 253, 255, 255, 254},
    {ToneFamily::Whitening, 1.0, 254, 1, 255, 255},
    {ToneFamily::Whitening, 1.0, 255, 0, 255, 255},
    {ToneFamily::Whitening, 0.5, 100, 200, 249, 114},
    {ToneFamily::Whitening, 0.5, 120, 200, 255, 124},
    {ToneFamily::Whitening, 0.5, -1, 200, 164, 0},
    // The picture value under the scan line is 65.5: used whole it gives 113.125, where
    // a truncated 65 would give 112.75.
    {ToneFamily::Whitening, 0.5, 3, 0, 113, 65},
};

TEST(Compositor, ToneOfBothFamilies)
{
    for (const ToneCase& c : kToneCases) {
        SCOPED_TRACE(std::string(c.tone == ToneFamily::Dimming ? "dimming" : "whitening") + " s " +
                     std::to_string(c.s) + " picture " + std::to_string(c.pictureSample) + " scan " +
                     std::to_string(c.scanSample));
        TinyTube tube(5, 5);
        for (int y = 0; y < 2; ++y) tube.fillClipARow(y, static_cast<std::uint8_t>(c.pictureSample < 0 ? 0 : c.pictureSample));
        for (int y = 2; y < 5; ++y) tube.fillClipARow(y, static_cast<std::uint8_t>(c.scanSample < 0 ? 0 : c.scanSample));
        const PictureRect pic = c.pictureSample < 0 ? kNoPicture : kWholePicture;
        const ScanTrapezoid trap = c.scanSample < 0 ? kNoScanLines : ScanTrapezoid{-4.0, 4.0, 0.0, 4.0, 0.0, 4.0};
        tube.compose(pic, trap, c.tone, c.s);
        for (int x = 0; x < 5; ++x) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(tube.out(x, 0, k), c.underScanLines) << "x " << x;
                EXPECT_EQ(tube.out(x, 1, k), c.pictureOnly) << "x " << x;
            }
        }
    }
}

TEST(Compositor, AddClampLimitsAt255)
{
    struct Case {
        double a, b, sum;
    };
    const Case cases[] = {{100.0, 154.0, 254.0}, {100.0, 154.5, 254.5}, {100.0, 155.0, 255.0},
                          {200.0, 128.0, 255.0}, {0.0, 0.0, 0.0},       {127.5, 0.0, 127.5}};
    for (const Case& c : cases) {
        EXPECT_EQ(addClamp(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

TEST(Compositor, EmptyRectangleWritesNothing)
{
    // Frames of 5 x 5; only the working rectangle's extent varies.
    const std::int32_t stride = rowStrideFor(5);
    const std::vector<std::uint8_t> untouched(static_cast<std::size_t>(stride) * 5, kUnwritten);
    const std::vector<std::uint8_t> clipA(untouched.size(), 9);
    for (const auto& size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{-3, 2}, std::pair{2, -1}}) {
        std::vector<std::uint8_t> output = untouched;
        const WorkArea work{output.data(), clipA.data(), nullptr, stride, size.first, size.second};
        for (ToneFamily tone : {ToneFamily::Dimming, ToneFamily::Whitening}) {
            composeTube(work, kWholePicture, {0.0, 4.0, 0.0, 4.0, 0.0, 4.0}, tone, 0.5);
            composeTubeFast(work, kWholePicture, {0.0, 4.0, 0.0, 4.0, 0.0, 4.0}, tone, 0.5);
        }
        EXPECT_EQ(output, untouched) << size.first << " x " << size.second;
    }
}

}  // namespace
}  // namespace tubeoff
