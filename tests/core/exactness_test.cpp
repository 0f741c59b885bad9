// The optimised renderer gives the reference renderer's bytes: every segment on many
// geometries and progress values, and each of its tables and span helpers against the
// plain formula over many inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "collapse/byte_multiplier.h"
#include "collapse/column_span.h"
#include "collapse/compositor.h"
#include "collapse/output_byte.h"
#include "collapse/picture_tone_integers.h"
#include "collapse/sample_columns.h"
#include "collapse/stages.h"
#include "kernels/kernel_set.h"
#include "segment_dispatch.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"
#include "support/frame_set.h"
#include "support/seeded_bytes.h"
#include "support/sweep.h"
#include "warmup/warmup.h"

namespace tubeoff {
namespace {

using testing::FrameSet;
using testing::Rect;
using testing::SeededBytes;
using testing::SweepGeometry;

// Uniform double in [0, 1) from 53 random bits.
double unitDouble(SeededBytes& random)
{
    return static_cast<double>(random.next() >> 11) * 0x1p-53;
}

// The sweep's geometries and some of our own: rectangles one column wider than a tile
// of the fast compositor's column tables, and spanning three tiles, with padding and
// non-zero origins; a tall thin one; a small one deep inside its frame; a short one of
// full HD width.
std::vector<SweepGeometry> exactnessGeometries()
{
    std::vector<SweepGeometry> geometries = testing::sweepGeometries();
    const std::int32_t tile = kColumnTile;
    const SweepGeometry extra[] = {
        {2, 1, {0, 0, 2, 1}},
        {40, 10, {35, 3, 5, 7}},
        {3, 301, {0, 0, 3, 301}},
        {641, 97, {0, 0, 641, 97}},
        {1920, 6, {0, 0, 1920, 6}},
        {tile + 5, 4, {3, 1, tile + 1, 3}},
        {2 * tile + 103, 5, {1, 1, 2 * tile + 101, 4}},
    };
    geometries.insert(geometries.end(), std::begin(extra), std::end(extra));
    return geometries;
}

// The sweep's progress values, and seeded random ones inside each collapse stage and the
// warm-up, where the rendered picture changes with every value: many on small frames,
// fewer on large ones, where each frame costs more.
std::vector<float> exactnessProgressValues(std::uint64_t seed, std::int64_t pixels)
{
    std::vector<float> values = testing::sweepProgressValues();
    const double ranges[][2] = {
        {0.0, 0.15125}, {0.15125, 0.1925}, {0.1925, 0.23375}, {0.23375, 0.275}, {0.725, 1.0},
    };
    const int perRange = pixels < 100000 ? 24 : 8;
    SeededBytes random(seed);
    for (const auto& range : ranges) {
        for (int i = 0; i < perRange; ++i) {
            values.push_back(static_cast<float>(range[0] + (range[1] - range[0]) * unitDouble(random)));
        }
    }
    return values;
}

std::string describe(const SweepGeometry& g, float progress)
{
    char text[96];
    std::snprintf(text, sizeof text, "frame %dx%d, rectangle %d,%d %dx%d, ", g.frameWidth, g.frameHeight,
                  g.rect.originX, g.rect.originY, g.rect.width, g.rect.height);
    return text + describeProgress(progress);
}

// The fast renderer as renderFrame runs it, and with every kernel set this processor
// runs (the plain one among them).
struct FastVariant {
    std::string name;
    const KernelSet* kernels;  // null: renderFrame's own choice
};

std::vector<FastVariant> fastVariants()
{
    std::vector<FastVariant> variants{{"renderFrame fast", nullptr}};
    for (const KernelSet* set : runnableKernelSets()) variants.push_back({std::string(set->name) + " kernels", set});
    return variants;
}

void renderVariant(const FastVariant& variant, const WorkArea& work, float progress)
{
    if (variant.kernels == nullptr) {
        renderFrame(work, progress, Renderer::Fast);
    } else {
        renderSegmentWith(work, classify(progress), progress, variant.kernels);
    }
}

std::string layoutName(const testing::PixelLayout& layout)
{
    return std::to_string(layout.pixelBytes) + "-byte pixels, row 0 " + (layout.rowZeroLast ? "last" : "first");
}

// A geometry in one pixel layout.
struct LaidGeometry {
    SweepGeometry geometry;
    testing::PixelLayout layout;
};

std::vector<LaidGeometry> laidGeometries()
{
    std::vector<LaidGeometry> laid;
    for (const testing::PixelLayout& layout : testing::allPixelLayouts()) {
        for (const SweepGeometry& g : exactnessGeometries()) laid.push_back({g, layout});
    }
    return laid;
}

class FastMatchesReference : public ::testing::TestWithParam<LaidGeometry> {};

// In every layout the fast renderer gives the reference's bytes. In the other layouts the
// frames carry the host layout's colour bytes, and the reference's colour bytes are the
// host layout's, with every fourth byte opaque.
TEST_P(FastMatchesReference, EverySegmentAndProgress)
{
    const SweepGeometry g = GetParam().geometry;
    const testing::PixelLayout layout = GetParam().layout;
    SCOPED_TRACE(layoutName(layout));
    const bool hostLayout = layout.pixelBytes == testing::kHostLayout.pixelBytes &&
                            layout.rowZeroLast == testing::kHostLayout.rowZeroLast;
    constexpr std::uint64_t kSeed = 0x5EED0F7A57ull;
    constexpr std::uint64_t kLayoutSeed = 0x1A70u;
    FrameSet host(g.frameWidth, g.frameHeight, kSeed);
    FrameSet fast = hostLayout ? host : FrameSet(host, layout, kLayoutSeed);
    FrameSet reference = fast;
    const std::vector<std::uint8_t> before = fast.output();
    const std::vector<std::uint8_t> hostBefore = host.output();
    const std::int32_t stride = fast.stride();

    int failures = 0;
    const std::int64_t pixels = std::int64_t{g.rect.width} * g.rect.height;
    for (float progress : exactnessProgressValues(kSeed + static_cast<std::uint64_t>(g.frameWidth), pixels)) {
        reference.output() = before;
        renderFrame(reference.workArea(g.rect), progress, Renderer::Reference);
        if (!hostLayout) {
            host.output() = hostBefore;
            renderFrame(host.workArea(g.rect), progress, Renderer::Reference);
            ASSERT_TRUE(reference.outsideUnchanged(g.rect)) << "reference, " << describe(g, progress);
            ASSERT_TRUE(reference.insideOpaque(g.rect)) << "reference, " << describe(g, progress);
            ASSERT_TRUE(reference.outputColours(g.rect) == host.outputColours(g.rect))
                << "reference colours differ from the host layout's, " << describe(g, progress);
        }
        for (const FastVariant& variant : fastVariants()) {
            // Both outputs start from the same seeded bytes, so a byte the fast renderer
            // forgets to write shows as a difference.
            fast.output() = before;
            renderVariant(variant, fast.workArea(g.rect), progress);

            ASSERT_TRUE(fast.outsideUnchanged(g.rect)) << variant.name << ", " << describe(g, progress);
            if (fast.output() == reference.output()) continue;
            std::size_t at = 0;
            while (fast.output()[at] == reference.output()[at]) ++at;
            const auto row = static_cast<std::int32_t>(at / static_cast<std::size_t>(stride));
            const auto byteInRow = static_cast<std::int32_t>(at % static_cast<std::size_t>(stride));
            ADD_FAILURE() << variant.name << ", " << describe(g, progress) << ": first difference in memory row "
                          << row << ", pixel " << byteInRow / layout.pixelBytes << ", byte "
                          << byteInRow % layout.pixelBytes << ": fast " << int{fast.output()[at]} << ", reference "
                          << int{reference.output()[at]};
            ASSERT_LT(++failures, 5) << "stopping after five differing frames";
        }
    }
}

std::string geometryName(const ::testing::TestParamInfo<LaidGeometry>& info)
{
    const SweepGeometry& g = info.param.geometry;
    const testing::PixelLayout& layout = info.param.layout;
    return "frame" + std::to_string(g.frameWidth) + "x" + std::to_string(g.frameHeight) + "_rect" +
           std::to_string(g.rect.originX) + "_" + std::to_string(g.rect.originY) + "_" +
           std::to_string(g.rect.width) + "x" + std::to_string(g.rect.height) + "_pixel" +
           std::to_string(layout.pixelBytes) + (layout.rowZeroLast ? "_rowZeroLast" : "");
}

INSTANTIATE_TEST_SUITE_P(Geometries, FastMatchesReference, ::testing::ValuesIn(laidGeometries()), geometryName);

// Shapes no stage computes (NaN, infinities, enormous values, s outside 0..1): the fast
// compositor may draw anything inside the rectangle, but nothing outside it, and never
// reaches undefined behaviour (the sanitizer build runs this too).
TEST(FastCompositor, AbsurdShapesStayInsideTheRectangle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double big = 1e300;
    const struct {
        PictureRect pic;
        ScanTrapezoid trap;
        double s;
    } cases[] = {
        {{nan, 5, nan, 5}, {nan, 5, 0, 5, 0, 5}, 0.5},
        {{-inf, inf, -inf, inf}, {-inf, inf, -inf, inf, -inf, inf}, 0.5},
        {{-big, big, -big, big}, {-big, big, -big, big, big, -big}, 0.5},
        {{0, 1e-300, 0, 1e-300}, {0, 1e-300, -big, big, big, -big}, 0.5},
        {{1, 3, 1, 3}, {4, 0, 0, 4, 1, 3}, 7.0},
        {{1, 3, 1, 3}, {0, 4, 0, 4, 1, 3}, -3.0},
        {{1, 3, 1, 3}, {0, 4, 0, 4, 1, 3}, nan},
    };
    const Rect rect{2, 1, 9, 6};
    for (const testing::PixelLayout& layout : testing::allPixelLayouts()) {
        for (const KernelSet* kernels : runnableKernelSets()) {
            for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
                for (const auto& c : cases) {
                    FrameSet frames(13, 9, 77, layout);
                    composeTubeFast(frames.workArea(rect), c.pic, c.trap, family, c.s, *kernels);
                    EXPECT_TRUE(frames.outsideUnchanged(rect))
                        << layoutName(layout) << ", " << kernels->name << " kernels, s " << c.s;
                }
            }
        }
    }
}

// Span bounds against the comparisons made column by column, over random row edges:
// whole numbers, their float neighbours, halves, negative edges, edges beyond the width,
// NaN and infinities.
TEST(ColumnSpan, MatchesPerColumnComparisons)
{
    SeededBytes random(0xC01u);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto edge = [&](std::int32_t count) {
        const double whole = static_cast<double>(static_cast<std::int64_t>(random.next() % (3u * count + 5u)) -
                                                 static_cast<std::int64_t>(count) - 2);
        switch (random.next() % 8) {
        case 0: return whole;
        case 1: return std::nextafter(whole, -inf);
        case 2: return std::nextafter(whole, inf);
        case 3: return whole + 0.5;
        case 4: return whole + unitDouble(random);
        case 5: return (random.next() % 2 ? -1.0 : 1.0) * (random.next() % 2 ? inf : 1e12);
        case 6: return random.next() % 4 == 0 ? nan : whole;
        default: return static_cast<double>(count - 1) + (random.next() % 2 ? 0.0 : 1e-9);
        }
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const auto count = static_cast<std::int32_t>(random.next() % 40);
        const double lo = edge(count + 1);
        const double hi = random.next() % 3 == 0 ? lo : edge(count + 1);
        std::int32_t first = count;
        std::int32_t last = -1;
        for (std::int32_t x = 0; x < count; ++x) {
            const double xd = x;
            if (lo <= xd && first == count) first = x;
            if (xd <= hi) last = x;
        }
        ASSERT_EQ(firstColumnAtOrAbove(lo, count), first) << "lo " << lo << " count " << count;
        ASSERT_EQ(lastColumnAtOrBelow(hi, count), last) << "hi " << hi << " count " << count;
        const ColumnSpan span = columnsWithin(lo, hi, count);
        for (std::int32_t x = 0; x < count; ++x) {
            const double xd = x;
            const bool inside = lo <= xd && xd <= hi;
            ASSERT_EQ(inside, x >= span.begin && x < span.end) << "lo " << lo << " hi " << hi << " x " << x;
        }
    }
    // Rows far wider than any frame, edges near the largest columns.
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(firstColumnAtOrAbove(static_cast<double>(huge - 1), huge), huge - 1);
    EXPECT_EQ(firstColumnAtOrAbove(std::nextafter(static_cast<double>(huge - 1), inf), huge), huge);
    EXPECT_EQ(lastColumnAtOrBelow(std::nextafter(static_cast<double>(huge - 1), 0.0), huge), huge - 2);
    EXPECT_EQ(lastColumnAtOrBelow(1e20, huge), huge - 1);
}

// Sample offsets of both vector widths against the formula, one column at a time, over
// random row edges, run lengths that are not multiples of the vector width, and rows
// up to the widest the offsets serve.
TEST(SampleOffsets, BothWidthsMatchTheFormula)
{
    for (const std::int32_t pixelBytes : {kPackedPixelBytes, kOpaquePixelBytes}) {
        SeededBytes random(0x5A3Cu);
        for (int trial = 0; trial < 4000; ++trial) {
            const bool far = trial % 10 == 0;
            const std::int32_t width =
                far ? maxSampledWidth(pixelBytes) - static_cast<std::int32_t>(random.next() % 1000)
                    : 1 + static_cast<std::int32_t>(random.next() % 5000);
            const double w1 = lastIndex(width);
            double left = (unitDouble(random) * 1.5 - 0.25) * w1;
            if (random.next() % 3 == 0) left = std::floor(left);
            double right = left + unitDouble(random) * w1 * (random.next() % 4 == 0 ? 1e-6 : 1.0);
            if (random.next() % 3 == 0) right = std::ceil(right);
            if (random.next() % 5 == 0) right = std::nextafter(left, 1e300);
            if (!(right > left)) continue;
            const double span = right - left;
            const ColumnSpan columns = columnsWithin(left, right, width);
            if (columns.empty()) continue;
            // A run of up to 600 columns from a random place in the span.
            const std::int64_t spanLength = std::int64_t{columns.end} - columns.begin;
            const auto first = static_cast<std::int32_t>(columns.begin + static_cast<std::int64_t>(random.next() % spanLength));
            const std::int64_t room = std::int64_t{columns.end} - first;
            const auto count = static_cast<std::int32_t>(room < 600 ? room : 1 + random.next() % 600);

            std::vector<std::int32_t> expected(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
                const double xd = static_cast<double>(first) + i;
                const double scaled = (xd - left) / span * w1;
                ASSERT_TRUE(scaled >= 0.0 && scaled <= w1) << "x " << xd << " left " << left << " span " << span;
                expected[static_cast<std::size_t>(i)] = pixelBytes * static_cast<std::int32_t>(scaled);
            }
            for (const KernelSet* kernels : runnableKernelSets()) {
                const char* name = kernels->name;
                std::vector<std::int32_t> got(static_cast<std::size_t>(count));
                kernels->sampleOffsets(left, span, w1, first, count, pixelBytes, got.data());
                if (got == expected) continue;
                std::size_t i = 0;
                while (got[i] == expected[i]) ++i;
                FAIL() << name << ", " << pixelBytes << "-byte pixels: x " << first + static_cast<std::int64_t>(i)
                       << " left " << left << " span " << span << " last " << w1 << ": got " << got[i] << ", formula " << expected[i];
            }
        }
    }
}

// Every form of the pixel loops against the tone rules, one component at a time, on a
// clip A row of seeded bytes, with sample offsets that rise by random steps: repeated
// samples, neighbours, wide jumps, runs reaching the row's last pixel, every length
// from 0 to 40. The row buffer ends at the row's last byte, so a read past it faults
// under the sanitizers. Pixels of four bytes come out with the colour bytes the rules
// give and the fourth byte opaque.
TEST(PixelRuns, EveryFormMatchesTheToneRules)
{
    for (const std::int32_t pixelBytes : {kPackedPixelBytes, kOpaquePixelBytes}) {
        SCOPED_TRACE(::testing::Message() << pixelBytes << "-byte pixels");
        const auto bytes = static_cast<std::size_t>(pixelBytes);
        SeededBytes random(0x9A11u);
        constexpr std::int32_t kWidth = 61;
        std::vector<std::uint8_t> scanRow(bytes * kWidth);
        std::vector<std::uint8_t> picRow(bytes * kWidth);
        random.fill(scanRow.data(), scanRow.size());
        random.fill(picRow.data(), picRow.size());
        const auto risingOffsets = [&](std::int32_t count) {
            std::vector<std::int32_t> offsets(static_cast<std::size_t>(count));
            const auto steps = static_cast<std::int32_t>(random.next() % 4);
            std::int32_t column = static_cast<std::int32_t>(random.next() % kWidth);
            for (std::int32_t i = 0; i < count; ++i) {
                column += static_cast<std::int32_t>(random.next() % (steps == 3 ? 7 : steps + 1));
                if (column > kWidth - 1) column = kWidth - 1;
                offsets[static_cast<std::size_t>(i)] = pixelBytes * column;
            }
            return offsets;
        };
        for (int trial = 0; trial < 600; ++trial) {
            const auto count = static_cast<std::int32_t>(trial % 41);
            const std::vector<std::int32_t> scanAt = risingOffsets(count);
            const std::vector<std::int32_t> picAt = risingOffsets(count);
            const ToneFamily family = trial % 2 == 0 ? ToneFamily::Dimming : ToneFamily::Whitening;
            const double s = trial % 7 == 0 ? 1.0 : unitDouble(random);
            const ToneFactors f = toneFactors(s);
            PictureToneTable pictureTable;
            ScanToneTable scanTable;
            fillPictureTones(family, f, pictureTable);
            fillScanTones(family, f, scanTable);
            ScanAloneToneTable scanAlone;
            fillScanAloneTones(family, f, scanAlone);

            std::vector<std::uint8_t> picture(bytes * static_cast<std::size_t>(count), kOpaqueByte);
            std::vector<std::uint8_t> over(picture.size(), kOpaqueByte);
            std::vector<std::uint8_t> alone(picture.size(), kOpaqueByte);
            for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(count); ++pixel) {
                for (int k = 0; k < 3; ++k) {
                    const std::size_t i = bytes * pixel + static_cast<std::size_t>(k);
                    const double p = pictureTone(family, f, picRow[static_cast<std::size_t>(picAt[pixel] + k)]);
                    const double c = scanRow[static_cast<std::size_t>(scanAt[pixel] + k)];
                    picture[i] = storeByte(p);
                    over[i] = storeByte(scanTone(family, f, c, p));
                    alone[i] = storeByte(scanTone(family, f, c, 0.0));
                }
            }

            // Every kernel set's pixel runs, given the tables and the factors alike.
            for (const KernelSet* kernels : runnableKernelSets()) {
                const std::string name = std::string(kernels->name) + " pixel runs";
                std::vector<std::uint8_t> got(picture.size() + 3, 0xA5);  // three guard bytes
                RunTones tones{family,      f,          findPictureToneIntegers(family, pictureTable), &pictureTable,
                               &scanTable,  kernels->scanToneIntegers(family, f),         &scanAlone};
                const auto run = [&](const std::uint8_t* under) {
                    std::fill(got.begin(), got.end(), std::uint8_t{0xA5});
                    kernels->scanRun(got.data(), scanRow.data(), scanAt.data(), under, picAt.data(), count,
                                     pixelBytes * kWidth, pixelBytes, tones);
                };
                // With the tone's integer form, and with it refused, which takes the doubles.
                const bool found = tones.pictureIntegers.exact;
                for (bool exact : {true, false}) {
                    if (exact && !found) continue;
                    tones.pictureIntegers.exact = exact;
                    std::fill(got.begin(), got.end(), std::uint8_t{0xA5});
                    kernels->pictureRun(got.data(), picRow.data(), picAt.data(), count, pixelBytes * kWidth,
                                        pixelBytes, tones);
                    ASSERT_TRUE(std::equal(picture.begin(), picture.end(), got.begin()))
                        << name << (exact ? " integer" : " double") << " picture, trial " << trial;
                    ASSERT_EQ(got[picture.size()], 0xA5) << name << " wrote past the run, trial " << trial;
                }
                // Over a picture with the scan-line tone's checked two-byte form; its nearest
                // form as counted, and taken even where many values lie near whole numbers
                // (each of those then evaluated by the rule); the fine form alone; and none
                // (the rule's doubles).
                const ScanToneIntegers nearest = nearWholeCounted(nearestScanToneIntegers(family, f));
                ScanToneIntegers everywhere = nearest;
                everywhere.mostlyOffWhole = everywhere.close;
                ScanToneIntegers fineAlone = nearest;
                fineAlone.exact = false;
                fineAlone.mostlyOffWhole = false;
                const ScanToneIntegers forms[] = {tones.scanIntegers, nearest, everywhere, fineAlone,
                                                  ScanToneIntegers{false, false, false, 0, 0, 0, 0, {false, 0, 0, 0}}};
                const char* const formNames[] = {" checked", " nearest", " nearest everywhere", " fine", " double"};
                for (int form = 0; form < 5; ++form) {
                    tones.scanIntegers = forms[form];
                    run(picRow.data());
                    ASSERT_TRUE(std::equal(over.begin(), over.end(), got.begin()))
                        << name << formNames[form] << " scan over picture, trial " << trial;
                    ASSERT_EQ(got[picture.size()], 0xA5) << name << " wrote past the run, trial " << trial;
                }
                // Over no picture, where the scan-line tone is the picture tone: with that
                // tone's integer form and without it.
                for (bool exact : {true, false}) {
                    if (exact && !found) continue;
                    tones.pictureIntegers.exact = exact;
                    run(nullptr);
                    ASSERT_TRUE(std::equal(alone.begin(), alone.end(), got.begin()))
                        << name << (exact ? " integer" : " double") << " scan alone, trial " << trial;
                }
            }
        }
    }
}

// Stage times to build the tone tables for: the ones the timeline gives for the sweep's
// progress values, seeded random ones, and both ends with values next to them.
struct StageTime {
    double s;
    bool fromTimeline;
};

std::vector<StageTime> stageTimes()
{
    std::vector<StageTime> times;
    for (double s : {0.0, 1.0, 0.5, 0x1p-1074, 1e-300, std::nextafter(1.0, 0.0), 0.25, 0.75}) {
        times.push_back({s, false});
    }
    for (float progress : testing::sweepProgressValues()) {
        const TimelinePlace place = classify(progress);
        if (place.segment == Segment::Collapse1) times.push_back({stage1Time(place.r), true});
        if (place.segment == Segment::Collapse2) times.push_back({stage2Time(place.r), true});
        if (place.segment == Segment::Collapse3) times.push_back({stage3Time(place.r), true});
    }
    SeededBytes random(0x70E5u);
    for (int i = 0; i < 60; ++i) times.push_back({unitDouble(random), false});
    return times;
}

// Every entry of both tables, and of the picture tone's integer form, for both
// families, against the per-pixel tone rules.
TEST(ToneTables, MatchThePerPixelRules)
{
    PictureToneTable picture;
    ScanToneTable scan;
    std::vector<std::uint8_t> expectedScan(sizeof scan.byte);
    for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
        for (const StageTime& time : stageTimes()) {
            const double s = time.s;
            const ToneFactors f = toneFactors(s);
            fillPictureTones(family, f, picture);
            fillScanTones(family, f, scan);
            // Where rounding makes the tone no integer form matches, the form is refused
            // and the doubles serve; for the timeline's stage times one always matches.
            const PictureToneIntegers integers = findPictureToneIntegers(family, picture);
            if (time.fromTimeline) {
                ASSERT_TRUE(integers.exact) << "no integer form at s " << s;
            }
            for (int c = 0; c < 256; ++c) {
                const std::uint8_t rule = storeByte(pictureTone(family, f, c));
                ASSERT_EQ(picture.byte[c], rule) << "s " << s << " c " << c;
                if (integers.exact) {
                    ASSERT_EQ(integerPictureByte(integers, static_cast<std::uint8_t>(c)), rule)
                        << "s " << s << " c " << c;
                }
            }
            for (int under = 0; under <= kNoPicture; ++under) {
                const double p = under == kNoPicture ? 0.0 : pictureTone(family, f, under);
                for (int c = 0; c < 256; ++c) expectedScan[under * 256 + c] = storeByte(scanTone(family, f, c, p));
            }
            if (std::equal(expectedScan.begin(), expectedScan.end(), scan.byte)) continue;
            std::size_t at = 0;
            while (expectedScan[at] == scan.byte[at]) ++at;
            FAIL() << "s " << s << ", scan byte " << at % 256 << " over "
                   << (at / 256 == kNoPicture ? std::string("no picture") : "picture byte " + std::to_string(at / 256))
                   << ": table " << int{scan.byte[at]} << ", rule " << int{expectedScan[at]};
        }
    }
}


// The warm-up table of one progress value, from the reference's per-byte rule.
struct WarmupTable {
    explicit WarmupTable(float progress) : scale(warmupScale(progress))
    {
        for (int c = 0; c < 256; ++c) byte[c] = warmupByte(scale, static_cast<std::uint8_t>(c));
    }
    WarmupScale scale;
    std::uint8_t byte[256];
};

// Progress values of the warm-up: its first float and the one after, the last float
// below 1, the sweep's, and seeded random floats spread over the segment's bit patterns.
std::vector<float> warmupProgressValues()
{
    std::vector<float> values = {0.725f, std::nextafter(0.725f, 1.0f), std::nextafter(1.0f, 0.0f)};
    for (float p : testing::sweepProgressValues()) {
        if (classify(p).segment == Segment::Warmup) values.push_back(p);
    }
    const std::uint32_t lo = bitsOfFloat(0.725f);
    const std::uint32_t hi = bitsOfFloat(1.0f);
    SeededBytes random(0x3A7Eu);
    for (int i = 0; i < 3000; ++i) values.push_back(floatFromBits(lo + static_cast<std::uint32_t>(random.next() % (hi - lo))));
    return values;
}

// Across the segment a multiplier exists, and with it every byte comes out as the
// reference's.
TEST(WarmupMultiplier, ReproducesTheReferenceAcrossTheSegment)
{
    for (float progress : warmupProgressValues()) {
        const WarmupTable table(progress);
        const ByteMultiplier m = findByteMultiplier(table.byte, table.scale.threshold);
        ASSERT_TRUE(m.exact) << "progress " << progress;
        for (int c = 0; c < 256; ++c) {
            ASSERT_EQ(multipliedByte(m, static_cast<std::uint8_t>(c)), table.byte[c])
                << "progress " << progress << " c " << c;
        }
    }
}

// Every form of the multiplier against the table on every byte value, at every length from 0 to 70
// and every start within a 16-byte block, with guard bytes on both sides.
TEST(ByteMultiplier, EveryFormMatchesTheTable)
{
    SeededBytes random(0xB17Eu);
    std::vector<std::uint8_t> in(256 + 16 + 70);
    random.fill(in.data(), in.size());
    for (int c = 0; c < 256; ++c) in[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    for (float progress : {0.725f, 0.8f, 0.9f, std::nextafter(1.0f, 0.0f)}) {
        const WarmupTable table(progress);
        const ByteMultiplier m = findByteMultiplier(table.byte, table.scale.threshold);
        ASSERT_TRUE(m.exact) << "progress " << progress;
        const auto check = [&](const KernelSet& kernels, std::size_t start, std::size_t count) {
            std::vector<std::uint8_t> out(count + 2, 0x5C);
            kernels.multiplyBytes(in.data() + start, out.data() + 1, count, m);
            ASSERT_EQ(out.front(), 0x5C) << "wrote before the run";
            ASSERT_EQ(out.back(), 0x5C) << "wrote past the run, count " << count;
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(out[i + 1], table.byte[in[start + i]])
                    << kernels.name << " kernels, progress " << progress << " start " << start << " count " << count
                    << " i " << i;
            }
        };
        for (const KernelSet* kernels : runnableKernelSets()) {
            check(*kernels, 0, 256);
            for (std::size_t start = 0; start < 16; ++start) {
                for (std::size_t count = 0; count <= 70; ++count) check(*kernels, 256 + start, count);
            }
        }
    }
}

// The multiplier's four-byte form against the table on every byte value in each of the
// three colour places, at every pixel count from 0 to 24 and every pixel start within a 16-byte
// block: colour bytes mapped, fourth bytes opaque whatever they held, guard bytes on both
// sides untouched.
TEST(ByteMultiplier, OpaquePixelFormsMatchTheTable)
{
    constexpr std::size_t kValuePixels = 256;
    SeededBytes random(0x0A9Eu);
    std::vector<std::uint8_t> in(4 * (kValuePixels + 4 + 24));
    random.fill(in.data(), in.size());
    for (std::size_t c = 0; c < kValuePixels; ++c) {
        for (std::size_t k = 0; k < 3; ++k) in[4 * c + k] = static_cast<std::uint8_t>(c + 85 * k);
    }
    for (float progress : {0.725f, 0.8f, std::nextafter(1.0f, 0.0f)}) {
        const WarmupTable table(progress);
        const ByteMultiplier m = findByteMultiplier(table.byte, table.scale.threshold);
        ASSERT_TRUE(m.exact) << "progress " << progress;
        const auto check = [&](const KernelSet& kernels, std::size_t startPixel, std::size_t pixels) {
            std::vector<std::uint8_t> out(4 * pixels + 2, 0x5C);
            const std::uint8_t* from = in.data() + 4 * startPixel;
            kernels.multiplyOpaquePixels(from, out.data() + 1, pixels, m);
            ASSERT_EQ(out.front(), 0x5C) << kernels.name << " wrote before the run";
            ASSERT_EQ(out.back(), 0x5C) << kernels.name << " wrote past the run, pixels " << pixels;
            for (std::size_t i = 0; i < 4 * pixels; ++i) {
                const std::uint8_t want = i % 4 == 3 ? kOpaqueByte : table.byte[from[i]];
                ASSERT_EQ(out[i + 1], want) << kernels.name << " kernels, progress " << progress << " start "
                                            << startPixel << " pixels " << pixels << " byte " << i;
            }
        };
        for (const KernelSet* kernels : runnableKernelSets()) {
            check(*kernels, 0, kValuePixels);
            for (std::size_t start = 0; start < 4; ++start) {
                for (std::size_t pixels = 0; pixels <= 24; ++pixels) check(*kernels, kValuePixels + start, pixels);
            }
        }
    }
}

// A table no multiplier gives is refused, so the frame is mapped through the table.
TEST(ByteMultiplier, RefusesTablesItCannotReproduce)
{
    const WarmupTable good(0.8f);
    ASSERT_TRUE(findByteMultiplier(good.byte, good.scale.threshold).exact);
    for (int c : {1, 77, 150, 162}) {
        WarmupTable bent(0.8f);
        bent.byte[c] = static_cast<std::uint8_t>(bent.byte[c] + 1);
        EXPECT_FALSE(findByteMultiplier(bent.byte, bent.scale.threshold).exact) << "raised byte " << c;
        bent.byte[c] = static_cast<std::uint8_t>(bent.byte[c] - 2);
        EXPECT_FALSE(findByteMultiplier(bent.byte, bent.scale.threshold).exact) << "lowered byte " << c;
    }
    WarmupTable aboveNot255(0.8f);
    aboveNot255.byte[200] = 254;
    EXPECT_FALSE(findByteMultiplier(aboveNot255.byte, aboveNot255.scale.threshold).exact);
    EXPECT_FALSE(findByteMultiplier(good.byte, 256).exact);
    EXPECT_FALSE(findByteMultiplier(good.byte, -1).exact);
}

// Outside the segment (never reached through the timeline) the threshold can exceed
// 255, where no multiplier serves and the rows go through the table; either way the
// bytes are the reference's.
TEST(WarmupMultiplier, MatchesTheReferenceOutsideTheSegment)
{
    const Rect rect{1, 1, 19, 5};
    for (const testing::PixelLayout& layout : testing::allPixelLayouts()) {
        for (float progress : {0.6f, 1.5f, 2.0f}) {
            FrameSet fast(23, 8, 41, layout);
            FrameSet reference(23, 8, 41, layout);
            renderWarmupFast(fast.workArea(rect), progress);
            renderWarmup(reference.workArea(rect), progress);
            EXPECT_EQ(fast.output(), reference.output()) << layoutName(layout) << ", progress " << progress;
        }
    }
}

}  // namespace
}  // namespace tubeoff
