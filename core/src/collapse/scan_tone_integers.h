#pragma once
// The scan-line tone as integer arithmetic on the two bytes it depends on, for the vector
// pixel loops: min(floor((c * scale + under * underScale + offset) / 2^30), 255), where c is
// the scan-line byte and under the clip A byte whose picture tone lies under it (over no
// picture, aloneOffset takes the place of the under term and offset). Both scales stay
// below 2^30, so each splits into two 15-bit halves that 16-bit multiply-adds take.
//
// The scales are the tone's two coefficients rounded, and a form comes in two strengths.
// Checked once per frame against all 257 x 256 entries of the scan-line tone table, with
// the offsets it allows, it gives every byte as it stands. Otherwise, with the offsets
// rounded too, the form's value lies within 2^-21 of the tone's real value and the
// rule's doubles within 2^-40 of it, so its whole part is the rule's byte wherever its
// fraction lies at least 2^-15 from a whole number; the loops evaluate the rule itself for
// the few components where it does not (near simple fractions of the stage time, where
// the table check fails, rounding decides those).
//
// Near those fractions most values lie within 2^-21 of whole numbers yet clear of them by
// far more than the rule's rounding: a fine form, the same sum with 45 fraction bits in
// three 15-bit halves, tells them apart. Its value lies within 2^-36 of the tone's real
// value, so its whole part is the rule's byte wherever its fraction lies at least 2^-30
// from a whole number; only pairs whose real value sits on a whole number to within the
// rule's own rounding (a handful a frame) are left for the rule.
#include <cstdint>

#include "collapse/shapes.h"
#include "collapse/tone.h"

namespace tubeoff {

inline constexpr int kScanToneShift = 30;
inline constexpr int kScanToneHalfBits = 15;
inline constexpr int kFineScanToneShift = 45;

// c * scale + under * underScale + offset in units of 2^-45 (the fine form; no picture
// under a pixel takes the tone table instead).
struct FineScanToneIntegers {
    bool close;                // rounded from the tone; false where out of reach, as the coarse form's
    std::int64_t scale;        // below 2^45
    std::int64_t underScale;   // below 2^45
    std::int64_t offset;       // below 2^53
};

struct ScanToneIntegers {
    bool exact;                // checked: every byte as it stands
    bool close;                // scales and offsets rounded from the tone: whole parts off a near fraction
    bool mostlyOffWhole;       // close, and few pairs of bytes have values near a whole number
    std::int32_t scale;        // per unit of the scan-line byte, below 2^30
    std::int32_t underScale;   // per unit of the byte under it, below 2^30
    std::int64_t offset;       // over a picture sample, 0 <= offset < 2^39
    std::int64_t aloneOffset;  // over no picture
    FineScanToneIntegers fine; // the same tone rounded at 2^-45, whatever the strength above
};

// The rounded form of a frame's tone (and its fine form), the start of every finder; close is false where the
// coefficients are out of reach (the dimming factor 1 of a stage time below 2^-53).
// Whether it is mostly off whole numbers is left for nearWholeCounted to say.
ScanToneIntegers nearestScanToneIntegers(ToneFamily family, const ToneFactors& f);

// The nearest form with mostlyOffWhole set where at most 1 in 64 of its values over a
// picture lie near a whole number; near simple fractions of the stage time far more do,
// and evaluating the rule for each of them would cost more than the rule's doubles do.
ScanToneIntegers nearWholeCounted(const ScanToneIntegers& nearest);

// The checked form for a frame with these factors, written plainly; where no offsets
// make the rounded scales reproduce the table, the nearest form.
ScanToneIntegers findScanToneIntegers(ToneFamily family, const ToneFactors& f);

// The form's value for c over under with this offset, one operation at a time as the
// 16-bit multiply-adds form it: the high halves' sum with the low halves' shifted in.
// Its low 15 bits are the top fraction bits of the value / 2^30.
inline std::int32_t integerScanValue(const ScanToneIntegers& form, std::uint8_t c, std::int32_t under,
                                     std::int64_t offset)
{
    constexpr std::int32_t half = (1 << kScanToneHalfBits) - 1;
    const std::int32_t high = c * (form.scale >> kScanToneHalfBits) + under * (form.underScale >> kScanToneHalfBits) +
                              static_cast<std::int32_t>(offset >> kScanToneHalfBits);
    const std::int32_t low = c * (form.scale & half) + under * (form.underScale & half) +
                             static_cast<std::int32_t>(offset & half);
    return high + (low >> kScanToneHalfBits);
}

// The byte of that value: its whole part, saturated at 255.
inline std::uint8_t integerScanByte(std::int32_t value)
{
    const std::int32_t whole = value >> (kScanToneShift - kScanToneHalfBits);
    return static_cast<std::uint8_t>(whole > 255 ? 255 : whole);
}

// Whether a close form's value lies too near a whole number to stand for the rule's byte.
inline bool integerScanNearWhole(std::int32_t value)
{
    constexpr std::int32_t fraction = (1 << (kScanToneShift - kScanToneHalfBits)) - 1;
    const std::int32_t top = value & fraction;
    return top == 0 || top == fraction;
}

// The fine form's value for c over under: below 2^54, the sum the vector loops form in
// three 15-bit halves with their carries, exactly.
inline std::int64_t fineScanValue(const FineScanToneIntegers& form, std::uint8_t c, std::int32_t under)
{
    return std::int64_t{c} * form.scale + std::int64_t{under} * form.underScale + form.offset;
}

// Its byte: the whole part, saturated at 255.
inline std::uint8_t fineScanByte(std::int64_t value)
{
    const std::int64_t whole = value >> kFineScanToneShift;
    return static_cast<std::uint8_t>(whole > 255 ? 255 : whole);
}

// Whether its fraction lies within 2^-30 of a whole number, where the rule decides.
inline bool fineScanNearWhole(std::int64_t value)
{
    constexpr std::int64_t fraction = (std::int64_t{1} << (kFineScanToneShift - kScanToneHalfBits)) - 1;
    const std::int64_t top = (value >> kScanToneHalfBits) & fraction;
    return top == 0 || top == fraction;
}

}  // namespace tubeoff
