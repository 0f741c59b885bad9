#include <immintrin.h>

#include <cstring>

#include "collapse/output_byte.h"
#include "collapse/pixel_runs.h"
#include "collapse/vector_support.h"

namespace tubeoff {

bool vectorRunsAvailable()
{
    return processorHasAvx();
}

#if TUBEOFF_HAVE_VECTOR_FORMS
namespace {

// The tone factors, each in all four lanes.
struct ToneVectors {
    __m256d keep;
    __m256d half;
    __m256d lift;
    __m256d underWeight;
    __m256d point5;
    __m256d full;
};

TUBEOFF_VECTOR_TARGET inline ToneVectors toneVectors(const ToneFactors& f)
{
    return ToneVectors{_mm256_set1_pd(f.keep),        _mm256_set1_pd(f.half), _mm256_set1_pd(f.lift),
                       _mm256_set1_pd(f.underWeight), _mm256_set1_pd(0.5),    _mm256_set1_pd(255.0)};
}

// Four pixels of a run, pixel i from row + offsets[i], as twelve bytes (the top four
// are 0). Offsets rise with x; pixels 0 and 1 come from the 16 bytes at the first one's
// offset and pixels 2 and 3 from the 16 bytes at the third one's, which holds for any
// spacing up to four pixels. Near the end of the row, or for samples further apart,
// the pixels are copied one by one.
TUBEOFF_VECTOR_TARGET inline __m128i gatherFour(const std::uint8_t* row, const std::int32_t* offsets,
                                                std::int32_t rowBytes)
{
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets));
    const __m128i bases = _mm_shuffle_epi32(at, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i rel = _mm_sub_epi32(at, bases);
    const std::int32_t first = _mm_cvtsi128_si32(at);
    const std::int32_t third = _mm_extract_epi32(at, 2);
    const std::int32_t gaps = _mm_extract_epi32(rel, 1) | _mm_extract_epi32(rel, 3);
    if (gaps <= 13 && third <= rowBytes - 16) {
        const __m128i spread =
            _mm_shuffle_epi8(rel, _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1));
        const __m128i select =
            _mm_add_epi8(spread, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, -128, -128, -128, -128));
        // A selector byte with its top bit set gives 0: each window supplies its own pixels.
        const __m128i fromFirst =
            _mm_or_si128(select, _mm_setr_epi8(0, 0, 0, 0, 0, 0, -128, -128, -128, -128, -128, -128, 0, 0, 0, 0));
        const __m128i fromThird =
            _mm_or_si128(select, _mm_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + third));
        return _mm_or_si128(_mm_shuffle_epi8(a, fromFirst), _mm_shuffle_epi8(b, fromThird));
    }
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* c = row + offsets[i];
        words[i] = c[0] | c[1] << 8 | c[2] << 16;
    }
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    return _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

// Bytes 4k .. 4k + 3 of twelve, as doubles.
template <int k>
TUBEOFF_VECTOR_TARGET inline __m256d quarter(__m128i bytes)
{
    constexpr char b = 4 * k;
    const __m128i lanes = _mm_setr_epi8(b, -1, -1, -1, b + 1, -1, -1, -1, b + 2, -1, -1, -1, b + 3, -1, -1, -1);
    return _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, lanes));
}

// The store rule for four values: truncate toward zero, keep the low eight bits. The
// conversion gives 0x80000000 for a value outside the 32-bit range, whose low byte is
// 0, as storeByte's.
TUBEOFF_VECTOR_TARGET inline __m128i truncated(__m256d v)
{
    return _mm256_cvttpd_epi32(v);
}

// Writes the low bytes of three groups of four 32-bit values as twelve bytes.
TUBEOFF_VECTOR_TARGET inline void storeTwelve(std::uint8_t* out, __m128i a, __m128i b, __m128i c)
{
    const __m128i bytes = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(a, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                     _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1))),
        _mm_shuffle_epi8(c, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::int32_t tail = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &tail, 4);
}

// pictureTone of four components: c * keep, or addClamp(c * 0.5, lift), where
// addClamp's sum < 255 ? sum : 255 is min(sum, 255) operand for operand.
template <ToneFamily F>
TUBEOFF_VECTOR_TARGET inline __m256d pictureTones(__m256d c, const ToneVectors& t)
{
    if (F == ToneFamily::Dimming) return _mm256_mul_pd(c, t.keep);
    return _mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(c, t.point5), t.lift), t.full);
}

// scanTone of four components over picture-layer values p. The whitening family's
// sum >= 255 ? 255 : sum is min(255, sum): 255 when 255 < sum, otherwise the sum
// (NaN included).
template <ToneFamily F>
TUBEOFF_VECTOR_TARGET inline __m256d scanTones(__m256d c, __m256d p, const ToneVectors& t)
{
    if (F == ToneFamily::Dimming) return _mm256_add_pd(_mm256_mul_pd(c, t.keep), _mm256_mul_pd(p, t.half));
    const __m256d sum = _mm256_add_pd(pictureTones<F>(c, t), _mm256_mul_pd(p, t.underWeight));
    return _mm256_min_pd(t.full, sum);
}

template <ToneFamily F>
TUBEOFF_VECTOR_TARGET void pictureRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets,
                                      std::int32_t count, std::int32_t rowBytes, const ToneFactors& f)
{
    const ToneVectors t = toneVectors(f);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4, out += 12) {
        const __m128i c = gatherFour(row, offsets + i, rowBytes);
        storeTwelve(out, truncated(pictureTones<F>(quarter<0>(c), t)), truncated(pictureTones<F>(quarter<1>(c), t)),
                    truncated(pictureTones<F>(quarter<2>(c), t)));
    }
    for (; i < count; ++i, out += 3) {
        for (int k = 0; k < 3; ++k) out[k] = storeByte(pictureTone(F, f, row[offsets[i] + k]));
    }
}

template <ToneFamily F>
TUBEOFF_VECTOR_TARGET void scanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                                   std::int32_t rowBytes, const ToneFactors& f)
{
    const ToneVectors t = toneVectors(f);
    const __m256d none = _mm256_setzero_pd();
    std::int32_t i = 0;
    if (picRow == nullptr) {
        for (; i + 4 <= count; i += 4, out += 12) {
            const __m128i c = gatherFour(scanRow, scanOffsets + i, rowBytes);
            storeTwelve(out, truncated(scanTones<F>(quarter<0>(c), none, t)),
                        truncated(scanTones<F>(quarter<1>(c), none, t)),
                        truncated(scanTones<F>(quarter<2>(c), none, t)));
        }
        for (; i < count; ++i, out += 3) {
            for (int k = 0; k < 3; ++k) out[k] = storeByte(scanTone(F, f, scanRow[scanOffsets[i] + k], 0.0));
        }
        return;
    }
    for (; i + 4 <= count; i += 4, out += 12) {
        const __m128i c = gatherFour(scanRow, scanOffsets + i, rowBytes);
        const __m128i p = gatherFour(picRow, picOffsets + i, rowBytes);
        storeTwelve(out, truncated(scanTones<F>(quarter<0>(c), pictureTones<F>(quarter<0>(p), t), t)),
                    truncated(scanTones<F>(quarter<1>(c), pictureTones<F>(quarter<1>(p), t), t)),
                    truncated(scanTones<F>(quarter<2>(c), pictureTones<F>(quarter<2>(p), t), t)));
    }
    for (; i < count; ++i, out += 3) {
        for (int k = 0; k < 3; ++k) {
            const double p = pictureTone(F, f, picRow[picOffsets[i] + k]);
            out[k] = storeByte(scanTone(F, f, scanRow[scanOffsets[i] + k], p));
        }
    }
}

}  // namespace

void pictureRunVectors(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, ToneFamily family, const ToneFactors& factors)
{
    if (family == ToneFamily::Dimming) {
        pictureRun<ToneFamily::Dimming>(out, row, offsets, count, rowBytes, factors);
    } else {
        pictureRun<ToneFamily::Whitening>(out, row, offsets, count, rowBytes, factors);
    }
}

void scanRunVectors(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                    const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                    std::int32_t rowBytes, ToneFamily family, const ToneFactors& factors)
{
    if (family == ToneFamily::Dimming) {
        scanRun<ToneFamily::Dimming>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, factors);
    } else {
        scanRun<ToneFamily::Whitening>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, factors);
    }
}

#else
// Without the vector forms the table forms serve; vectorRunsAvailable() is false and
// these are never called.
void pictureRunVectors(std::uint8_t*, const std::uint8_t*, const std::int32_t*, std::int32_t, std::int32_t,
                       ToneFamily, const ToneFactors&)
{
}
void scanRunVectors(std::uint8_t*, const std::uint8_t*, const std::int32_t*, const std::uint8_t*,
                    const std::int32_t*, std::int32_t, std::int32_t, ToneFamily, const ToneFactors&)
{
}
#endif

}  // namespace tubeoff
