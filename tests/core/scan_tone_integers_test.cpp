// The scan-line tone's two-byte integer form: a checked form gives the tone rule's byte
// for every pair of bytes; the nearest and the fine form give it wherever their values
// lie off a whole number, the fine one for all but a few pairs even near simple
// fractions of the stage time; the finder refuses to check a form that would be wrong
// somewhere; every kernel set finds the plain finder's form, and the sets whose scan
// runs take the fine form give the rule's byte for every pair with it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collapse/output_byte.h"
#include "collapse/scan_tone_integers.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"
#include "kernels/kernel_set.h"
#include "tubeoff/work_area.h"
#include "support/seeded_bytes.h"

namespace tubeoff {
namespace {

using testing::SeededBytes;

// Stage times: both ends, simple fractions and times a few units of rounding away from
// them (where the rule's doubles fall on either side of whole numbers), and seeded ones.
std::vector<double> stageTimes()
{
    std::vector<double> times{0.0, 1.0, std::nextafter(1.0, 0.0), 0x1p-1074, 1e-9};
    for (double simple : {0.5, 0.25, 0.75, 0.6, 0.8, 56.0 / 121.0, 1.0 / 3.0}) {
        times.push_back(simple);
        times.push_back(simple * (1.0 + 1e-8));
        times.push_back(simple * (1.0 - 3e-7));
        times.push_back(std::nextafter(simple, 1.0));
    }
    SeededBytes random(0x5CA7u);
    for (int i = 0; i < 100; ++i) times.push_back(static_cast<double>(random.next() >> 11) * 0x1p-53);
    return times;
}

constexpr int kAlone = 256;  // the under value standing for no picture

// The first pair (under * 256 + c, under kAlone for no picture) where the form's byte is
// not the tone rule's, leaving out values near a whole number unless every one counts;
// -1 where there is none.
int firstMismatch(ToneFamily family, const ToneFactors& f, const ScanToneIntegers& form, bool nearOnesCount)
{
    for (int under = 0; under <= kAlone; ++under) {
        const bool alone = under == kAlone;
        const double p = alone ? 0.0 : pictureTone(family, f, under);
        for (int c = 0; c < 256; ++c) {
            const std::uint8_t rule = storeByte(scanTone(family, f, c, p));
            const std::int32_t value = integerScanValue(form, static_cast<std::uint8_t>(c), alone ? 0 : under,
                                                        alone ? form.aloneOffset : form.offset);
            if (!nearOnesCount && integerScanNearWhole(value)) continue;
            if (integerScanByte(value) != rule) return under * 256 + c;
        }
    }
    return -1;
}

const char* nameOf(ToneFamily family)
{
    return family == ToneFamily::Dimming ? "dimming" : "whitening";
}

TEST(ScanToneIntegers, CheckedFormsGiveEveryPairAndNearestFormsAllOffWholeNumbers)
{
    for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
        int checked = 0;
        const std::vector<double> times = stageTimes();
        for (double s : times) {
            SCOPED_TRACE(::testing::Message() << nameOf(family) << " s " << s);
            const ToneFactors f = toneFactors(s);
            const ScanToneIntegers found = findScanToneIntegers(family, f);
            const ScanToneIntegers nearest = nearestScanToneIntegers(family, f);
            ASSERT_EQ(found.close, nearest.close);
            if (!nearest.close) continue;  // only where the dimming factor is 1
            EXPECT_EQ(firstMismatch(family, f, nearest, false), -1);
            if (!found.exact) continue;
            ++checked;
            const int at = firstMismatch(family, f, found, true);
            EXPECT_EQ(at, -1) << "under " << at / 256 << " c " << at % 256;
        }
        // The seeded times, most of all, take the checked form.
        EXPECT_GE(checked, 95) << nameOf(family);
    }
}

// A time a little above 1/2: the rounded scales leave pairs on the wrong side of a step
// that no offset mends, so the form is not checked; the nearest form's values there lie
// near whole numbers, where the rule's own doubles decide.
TEST(ScanToneIntegers, NotCheckedWhereNoOffsetGivesEveryPair)
{
    const double s = 0x1.00017c1e16767p-1;
    const ToneFactors f = toneFactors(s);
    const ScanToneIntegers form = findScanToneIntegers(ToneFamily::Dimming, f);
    EXPECT_FALSE(form.exact);
    EXPECT_TRUE(form.close);
    EXPECT_NE(firstMismatch(ToneFamily::Dimming, f, form, true), -1);
    EXPECT_EQ(firstMismatch(ToneFamily::Dimming, f, form, false), -1);
}

// Pairs (under * 256 + c) whose fine value lies near a whole number, and the first pair
// off whole numbers whose fine byte is not the rule's (-1 where none is).
struct FineCheck {
    int near;
    int firstMismatch;
};

FineCheck checkFine(ToneFamily family, const ToneFactors& f, const FineScanToneIntegers& form)
{
    FineCheck check{0, -1};
    for (int under = 0; under < 256; ++under) {
        const double p = pictureTone(family, f, under);
        for (int c = 0; c < 256; ++c) {
            const std::int64_t value = fineScanValue(form, static_cast<std::uint8_t>(c), under);
            if (fineScanNearWhole(value)) {
                ++check.near;
            } else if (fineScanByte(value) != storeByte(scanTone(family, f, c, p)) && check.firstMismatch < 0) {
                check.firstMismatch = under * 256 + c;
            }
        }
    }
    return check;
}

TEST(ScanToneIntegers, FineFormGivesTheRuleOffWholeNumbersAndFewLieNearThem)
{
    for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
        for (double s : stageTimes()) {
            SCOPED_TRACE(::testing::Message() << nameOf(family) << " s " << s);
            const ToneFactors f = toneFactors(s);
            const FineScanToneIntegers form = nearestScanToneIntegers(family, f).fine;
            if (!form.close) continue;
            const FineCheck check = checkFine(family, f, form);
            EXPECT_EQ(check.firstMismatch, -1) << "under " << check.firstMismatch / 256 << " c " << check.firstMismatch % 256;
        }
    }
    // Just above 1/2 the rule's values lie within 2^-21 of whole numbers wherever
    // 12 c + 3 under is a multiple of 16 (1 pair in 16), but clear of them by at least
    // 2^-28 unless under = 2 c: then they sit on one (c a multiple of 8, 16 pairs). The
    // coarse form leaves too many for the rule there.
    for (double s : {0.5 + 1.6e-8, 0x1.00017c1e16767p-1}) {
        SCOPED_TRACE(::testing::Message() << "s " << s);
        const ToneFactors f = toneFactors(s);
        const ScanToneIntegers nearest = nearWholeCounted(nearestScanToneIntegers(ToneFamily::Dimming, f));
        if (s < 0.5 + 1e-7) {
            EXPECT_FALSE(nearest.mostlyOffWhole);
        }
        const FineCheck check = checkFine(ToneFamily::Dimming, f, nearest.fine);
        EXPECT_EQ(check.firstMismatch, -1);
        EXPECT_LE(check.near, 16);
    }
}

// Every set's scan-line runs, given the fine form alone (the sets that take no two-byte
// form tone by their tables or doubles), on a row whose components hold every pair of
// bytes (scan-line byte, byte under it), at the stage times above, both families and
// both pixel sizes.
TEST(ScanToneIntegers, FineScanRunsGiveEveryPairTheRulesByte)
{
    for (const std::int32_t pixelBytes : {kPackedPixelBytes, kOpaquePixelBytes}) {
        const std::int32_t pixels = (256 * 256 + 2) / 3;
        const auto bytes = static_cast<std::size_t>(pixelBytes) * static_cast<std::size_t>(pixels);
        std::vector<std::uint8_t> scanRow(bytes, 0);
        std::vector<std::uint8_t> picRow(bytes, 0);
        std::vector<std::int32_t> offsets(static_cast<std::size_t>(pixels));
        const auto scanTable = std::make_unique<ScanToneTable>();
        for (std::int32_t i = 0; i < pixels; ++i) {
            offsets[static_cast<std::size_t>(i)] = pixelBytes * i;
            for (int k = 0; k < 3; ++k) {
                const int pair = (3 * i + k) % (256 * 256);
                scanRow[static_cast<std::size_t>(pixelBytes * i + k)] = static_cast<std::uint8_t>(pair % 256);
                picRow[static_cast<std::size_t>(pixelBytes * i + k)] = static_cast<std::uint8_t>(pair / 256);
            }
        }
        for (const KernelSet* kernels : runnableKernelSets()) {
            for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
                for (double s : stageTimes()) {
                    SCOPED_TRACE(::testing::Message() << kernels->name << " " << nameOf(family) << " s " << s << ", "
                                                      << pixelBytes << "-byte pixels");
                    const ToneFactors f = toneFactors(s);
                    PictureToneTable pictureTable;
                    ScanAloneToneTable aloneTable;
                    fillPictureTones(family, f, pictureTable);
                    fillScanAloneTones(family, f, aloneTable);
                    fillScanTones(family, f, *scanTable);  // for the sets that look tones up
                    ScanToneIntegers form = nearestScanToneIntegers(family, f);
                    if (!form.fine.close) continue;
                    form.exact = false;
                    form.mostlyOffWhole = false;
                    const RunTones tones{family,          f,    findPictureToneIntegers(family, pictureTable),
                                         &pictureTable,   scanTable.get(), form, &aloneTable};
                    std::vector<std::uint8_t> got(bytes, 0);
                    kernels->scanRun(got.data(), scanRow.data(), offsets.data(), picRow.data(), offsets.data(), pixels,
                                     pixelBytes * pixels, pixelBytes, tones);
                    for (std::int32_t i = 0; i < pixels; ++i) {
                        for (int k = 0; k < 3; ++k) {
                            const auto at = static_cast<std::size_t>(pixelBytes * i + k);
                            const double p = pictureTone(family, f, picRow[at]);
                            const std::uint8_t rule = storeByte(scanTone(family, f, scanRow[at], p));
                            ASSERT_EQ(got[at], rule) << "c " << int{scanRow[at]} << " under " << int{picRow[at]};
                        }
                    }
                }
            }
        }
    }
}

TEST(ScanToneIntegers, EveryKernelSetFindsThePlainForm)
{
    for (const KernelSet* kernels : runnableKernelSets()) {
        for (ToneFamily family : {ToneFamily::Dimming, ToneFamily::Whitening}) {
            for (double s : stageTimes()) {
                SCOPED_TRACE(::testing::Message() << kernels->name << " " << nameOf(family) << " s " << s);
                const ToneFactors f = toneFactors(s);
                const ScanToneIntegers plain = findScanToneIntegers(family, f);
                const ScanToneIntegers got = kernels->scanToneIntegers(family, f);
                ASSERT_EQ(got.exact, plain.exact);
                ASSERT_EQ(got.close, plain.close);
                EXPECT_EQ(got.scale, plain.scale);
                EXPECT_EQ(got.underScale, plain.underScale);
                EXPECT_EQ(got.offset, plain.offset);
                EXPECT_EQ(got.aloneOffset, plain.aloneOffset);
                EXPECT_EQ(got.mostlyOffWhole, plain.mostlyOffWhole);
                EXPECT_EQ(got.fine.close, plain.fine.close);
                EXPECT_EQ(got.fine.scale, plain.fine.scale);
                EXPECT_EQ(got.fine.underScale, plain.fine.underScale);
                EXPECT_EQ(got.fine.offset, plain.fine.offset);
            }
        }
    }
}

}  // namespace
}  // namespace tubeoff
