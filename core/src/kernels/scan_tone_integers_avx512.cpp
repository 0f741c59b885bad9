// The scan-line tone's checked two-byte integer form found with 512-bit vectors: the
// table's bytes eight at a time, evaluated with the tone rule's own double operations,
// and the bounds they set on the offsets kept in 64-bit lanes. Gives
// findScanToneIntegers' form.

#include "collapse/scan_tone_integers.h"
#include "kernels/avx512_intrinsics.h"
#include "kernels/kernels_x86.h"

namespace tubeoff {

namespace {

#define TARGET TUBEOFF_AVX512

constexpr int kVectors = 256 / 8;
constexpr std::int64_t kOffsetLimit = std::int64_t{1} << 39;

// The part of the scan-line tone that depends on the scan-line byte c alone, for the
// bytes 0..255, and c * scale beside it.
struct ScanColumns {
    __m512d partOfC[kVectors];
    __m512i base[kVectors];
};

// Lowest and highest offset one row of the table allows, before its own row term.
struct Bounds {
    std::int64_t lowest;
    std::int64_t highest;
};

template <ToneFamily F>
TARGET Bounds rowBounds(const ScanColumns& columns, __m512d partOfUnder)
{
    const __m512d full = _mm512_set1_pd(255.0);
    const __m512i saturated = _mm512_set1_epi64(255);
    const __m512i step = _mm512_set1_epi64((std::int64_t{1} << kScanToneShift) - 1);
    __m512i lowest = _mm512_set1_epi64(-(std::int64_t{1} << 62));
    __m512i highest = _mm512_set1_epi64(std::int64_t{1} << 62);
    for (int v = 0; v < kVectors; ++v) {
        // scanTone: c * keep + p * half, or min(addClamp(c * 0.5, lift) + p * underWeight, 255).
        __m512d tone = _mm512_add_pd(columns.partOfC[v], partOfUnder);
        if (F == ToneFamily::Whitening) tone = _mm512_min_pd(full, tone);
        const __m512i toneByte = _mm512_cvttpd_epi64(tone);  // storeByte of values in 0..255
        const __m512i least = _mm512_sub_epi64(_mm512_slli_epi64(toneByte, kScanToneShift), columns.base[v]);
        lowest = _mm512_max_epi64(lowest, least);
        const __mmask8 bounded = _mm512_cmplt_epi64_mask(toneByte, saturated);
        highest = _mm512_mask_min_epi64(highest, bounded, highest, _mm512_add_epi64(least, step));
    }
    return Bounds{_mm512_reduce_max_epi64(lowest), _mm512_reduce_min_epi64(highest)};
}

template <ToneFamily F>
TARGET ScanToneIntegers find(const ToneFactors& f, const ScanToneIntegers& scales)
{
    ScanColumns columns;
    const __m512d eight = _mm512_set1_pd(8.0);
    __m512d c = _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
    __m512i base = _mm512_mullo_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(scales.scale));
    const __m512i baseStep = _mm512_set1_epi64(std::int64_t{8} * scales.scale);
    for (int v = 0; v < kVectors; ++v) {
        if (F == ToneFamily::Dimming) {
            columns.partOfC[v] = _mm512_mul_pd(c, _mm512_set1_pd(f.keep));
        } else {
            const __m512d sum = _mm512_add_pd(_mm512_mul_pd(c, _mm512_set1_pd(0.5)), _mm512_set1_pd(f.lift));
            columns.partOfC[v] = _mm512_min_pd(sum, _mm512_set1_pd(255.0));  // addClamp
        }
        columns.base[v] = base;
        c = _mm512_add_pd(c, eight);
        base = _mm512_add_epi64(base, baseStep);
    }
    const double underWeight = F == ToneFamily::Dimming ? f.half : f.underWeight;
    std::int64_t lowest = -(std::int64_t{1} << 62);
    std::int64_t highest = std::int64_t{1} << 62;
    for (int under = 0; under < 256; ++under) {
        const double p = pictureTone(F, f, under);
        const Bounds row = rowBounds<F>(columns, _mm512_set1_pd(p * underWeight));
        const std::int64_t term = std::int64_t{under} * scales.underScale;
        if (row.lowest - term > lowest) lowest = row.lowest - term;
        if (row.highest - term < highest) highest = row.highest - term;
    }
    const Bounds alone = rowBounds<F>(columns, _mm512_set1_pd(0.0 * underWeight));
    const bool exact = lowest <= highest && alone.lowest <= alone.highest && lowest >= 0 && alone.lowest >= 0 &&
                       lowest < kOffsetLimit && alone.lowest < kOffsetLimit;
    if (!exact) return nearWholeCounted(scales);
    return ScanToneIntegers{true, true, true, scales.scale, scales.underScale, lowest, alone.lowest, scales.fine};
}

#undef TARGET

}  // namespace

ScanToneIntegers findScanToneIntegersAvx512(ToneFamily family, const ToneFactors& f)
{
    const ScanToneIntegers nearest = nearestScanToneIntegers(family, f);
    if (!nearest.close) return nearest;
    return family == ToneFamily::Dimming ? find<ToneFamily::Dimming>(f, nearest) : find<ToneFamily::Whitening>(f, nearest);
}

}  // namespace tubeoff
