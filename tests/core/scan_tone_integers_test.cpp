// The scan-line tone's two-byte integer form: a checked form gives the tone rule's byte
// for every pair of bytes; the nearest form gives it wherever its value lies off a whole
// number; the finder refuses to check a form that would be wrong somewhere; every kernel
// set finds the plain finder's form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collapse/output_byte.h"
#include "collapse/scan_tone_integers.h"
#include "collapse/tone.h"
#include "kernels/kernel_set.h"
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
            }
        }
    }
}

}  // namespace
}  // namespace tubeoff
