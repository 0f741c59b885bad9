// The byte multiplier on four-byte pixels with 256-bit vectors, eight pixels at a time:
// the SSE2 form's operations in twice the lanes, so every byte is the one the scalar form
// gives; the fourth byte of each pixel comes out opaque.
#include <immintrin.h>

#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
#define TARGET __attribute__((target("avx2")))

// The multiplier's halves and threshold, each in every lane, held in registers for a row.
struct MultiplierVectors {
    __m256i high;
    __m256i low;
    __m256i threshold;

    TARGET static MultiplierVectors make(const ByteMultiplier& m)
    {
        return MultiplierVectors{_mm256_set1_epi16(static_cast<short>(m.high)),
                                 _mm256_set1_epi16(static_cast<short>(m.low)),
                                 _mm256_set1_epi8(static_cast<char>(m.threshold))};
    }

    // multipliedByte of 32 bytes.
    TARGET __m256i apply(__m256i c) const
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i c0 = _mm256_unpacklo_epi8(c, zero);
        const __m256i c1 = _mm256_unpackhi_epi8(c, zero);
        const __m256i v0 =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c0, high), _mm256_mulhi_epu16(c0, low)), 4);
        const __m256i v1 =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c1, high), _mm256_mulhi_epu16(c1, low)), 4);
        // Bytes up to the threshold keep their value; the others become 255.
        const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_subs_epu8(c, threshold), zero);
        return _mm256_or_si256(_mm256_packus_epi16(v0, v1), _mm256_andnot_si256(notAbove, _mm256_set1_epi8(-1)));
    }
};

TARGET void eightAtATime(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, const ByteMultiplier& m)
{
    const MultiplierVectors multiplier = MultiplierVectors::make(m);
    const __m256i opaque = _mm256_set1_epi32(kOpaqueLane);  // byte 3 of each pixel
    for (std::size_t i = 0; i < bytes; i += 32) {
        // The last pixels as one more block of eight that overlaps the previous one.
        const std::size_t at = i + 32 <= bytes ? i : bytes - 32;
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_or_si256(multiplier.apply(c), opaque));
    }
    _mm256_zeroupper();
}

#undef TARGET
}  // namespace

void multiplyOpaquePixelsAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                              const ByteMultiplier& m)
{
    if (pixels < 8) {
        multiplyOpaquePixelsSse2(in, out, pixels, m);
        return;
    }
    eightAtATime(in, out, 4 * pixels, m);
}

}  // namespace tubeoff
