#include "collapse/scan_tone_integers.h"

#include "collapse/output_byte.h"

namespace tubeoff {

namespace {
constexpr double kUnit = 1073741824.0;      // 2^30
constexpr double kFineUnit = 35184372088832.0;  // 2^45
constexpr std::int64_t kOffsetLimit = std::int64_t{1} << 39;

// value * unit rounded (half up), for 0 <= value < limit, limit * unit <= 2^53; false
// where it is not. Taken apart into two 32-bit conversions, which 32-bit x86 makes
// without the x87 unit.
bool rounded(double value, double limit, double unit, std::int64_t& out)
{
    constexpr double kPart = 16777216.0;  // 2^24
    const double scaled = value * unit;   // exact: unit is a power of two
    // Rounded, it stays below limit * unit (below 2^53, where that less a half is that).
    if (!(scaled >= 0.0 && scaled < limit * unit - 0.5)) return false;
    const auto high = static_cast<std::int32_t>(scaled / kPart);  // below 2^29
    const double rest = scaled - high * kPart;                     // exact: below 2^24
    const auto low = static_cast<std::int32_t>(rest + 0.5);        // exact sum: below 2^25
    out = std::int64_t{high} * 16777216 + low;
    return true;
}

bool rounded(double value, double limit, std::int64_t& out)
{
    return rounded(value, limit, kUnit, out);
}

// The offsets c * scale + under * underScale + offset may take for the bytes of the
// table: lowest and highest, the highest unbounded where the byte saturates.
struct OffsetRange {
    std::int64_t lowest;
    std::int64_t highest;
};

void narrow(OffsetRange& range, std::int64_t toneByte, std::int64_t base)
{
    const std::int64_t lowest = (toneByte << kScanToneShift) - base;
    if (lowest > range.lowest) range.lowest = lowest;
    if (toneByte < 255) {
        const std::int64_t highest = ((toneByte + 1) << kScanToneShift) - 1 - base;
        if (highest < range.highest) range.highest = highest;
    }
}
}  // namespace

ScanToneIntegers nearestScanToneIntegers(ToneFamily family, const ToneFactors& f)
{
    // scanTone as c * scale + under * underScale + offset: the dimming family's
    // c * keep + (under * keep) * half; the whitening family's
    // (c * 0.5 + lift) + (under * 0.5 + lift) * underWeight, whose caps at 255 only ever
    // meet sums that the last cap makes 255 anyway. Over no picture the under term is 0.
    const bool dimming = family == ToneFamily::Dimming;
    std::int64_t scale = 0;
    std::int64_t underScale = 0;
    std::int64_t offset = 0;
    std::int64_t aloneOffset = 0;
    const bool close = rounded(dimming ? f.keep : 0.5, 1.0, scale) &&
                       rounded(dimming ? f.keep * f.half : 0.5 * f.underWeight, 1.0, underScale) &&
                       rounded(dimming ? 0.0 : f.lift + f.lift * f.underWeight, 256.0, offset) &&
                       rounded(dimming ? 0.0 : f.lift, 256.0, aloneOffset);
    FineScanToneIntegers fine{false, 0, 0, 0};
    fine.close = rounded(dimming ? f.keep : 0.5, 1.0, kFineUnit, fine.scale) &&
                 rounded(dimming ? f.keep * f.half : 0.5 * f.underWeight, 1.0, kFineUnit, fine.underScale) &&
                 rounded(dimming ? 0.0 : f.lift + f.lift * f.underWeight, 256.0, kFineUnit, fine.offset);
    if (!fine.close) fine = FineScanToneIntegers{false, 0, 0, 0};
    if (!close) return ScanToneIntegers{false, false, false, 0, 0, 0, 0, fine};
    return ScanToneIntegers{false, true, false, static_cast<std::int32_t>(scale), static_cast<std::int32_t>(underScale),
                            offset, aloneOffset, fine};
}

ScanToneIntegers nearWholeCounted(const ScanToneIntegers& nearest)
{
    ScanToneIntegers form = nearest;
    if (!form.close) return form;
    constexpr int kMostNear = 256 * 256 / 64;
    int near = 0;
    for (int under = 0; under < 256 && near <= kMostNear; ++under) {
        for (int c = 0; c < 256; ++c) {
            near += integerScanNearWhole(integerScanValue(form, static_cast<std::uint8_t>(c), under, form.offset));
        }
    }
    form.mostlyOffWhole = near <= kMostNear;
    return form;
}

ScanToneIntegers findScanToneIntegers(ToneFamily family, const ToneFactors& f)
{
    const ScanToneIntegers nearest = nearestScanToneIntegers(family, f);
    if (!nearest.close) return nearest;
    constexpr std::int64_t kNone = std::int64_t{1} << 62;
    OffsetRange over{-kNone, kNone};
    OffsetRange alone{-kNone, kNone};
    for (int under = 0; under < 256; ++under) {
        const double p = pictureTone(family, f, under);
        for (int c = 0; c < 256; ++c) {
            narrow(over, storeByte(scanTone(family, f, c, p)),
                   std::int64_t{c} * nearest.scale + std::int64_t{under} * nearest.underScale);
        }
    }
    for (int c = 0; c < 256; ++c) narrow(alone, storeByte(scanTone(family, f, c, 0.0)), std::int64_t{c} * nearest.scale);
    const bool exact = over.lowest <= over.highest && alone.lowest <= alone.highest && over.lowest >= 0 &&
                       alone.lowest >= 0 && over.lowest < kOffsetLimit && alone.lowest < kOffsetLimit;
    if (!exact) return nearWholeCounted(nearest);
    return ScanToneIntegers{true, true, true, nearest.scale, nearest.underScale, over.lowest, alone.lowest, nearest.fine};
}

}  // namespace tubeoff
