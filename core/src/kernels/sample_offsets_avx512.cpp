// Sample columns eight at a time without a division where it cannot matter: the
// quotient is first formed as a product with the span's reciprocal, which lies within
// 2^-50 of the divided value relative to it. Where that product lies further than 2^-46
// of itself from every whole number, it truncates to the same column; the rare groups
// where it does not are divided exactly as the other forms do. The last few columns go
// through the SSE2 form.

#include "kernels/avx512_intrinsics.h"
#include "kernels/kernels_x86.h"

namespace tubeoff {

namespace {

#define TARGET TUBEOFF_AVX512

template <std::int32_t PixelBytes>
TARGET std::int32_t offsets(double origin, double span, double last, std::int32_t first, std::int32_t count,
                            std::int32_t* out)
{
    const __m512d o = _mm512_set1_pd(origin);
    const __m512d d = _mm512_set1_pd(span);
    const __m512d reciprocal = _mm512_set1_pd(1.0 / span);
    const __m512d l = _mm512_set1_pd(last);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d margin = _mm512_set1_pd(0x1p-46);
    const __m512d step = _mm512_set1_pd(8.0);
    const double x0 = first;
    __m512d x = _mm512_setr_pd(x0, x0 + 1.0, x0 + 2.0, x0 + 3.0, x0 + 4.0, x0 + 5.0, x0 + 6.0, x0 + 7.0);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8, x = _mm512_add_pd(x, step)) {
        const __m512d t = _mm512_sub_pd(x, o);
        const __m512d guess = _mm512_mul_pd(_mm512_mul_pd(t, reciprocal), l);
        __m256i column = _mm512_cvttpd_epi32(guess);
        const __m512d whole = _mm512_cvtepi32_pd(column);
        const __m512d room = _mm512_mul_pd(guess, margin);
        const __mmask8 clear = _mm512_cmp_pd_mask(_mm512_sub_pd(guess, whole), room, _CMP_GT_OQ) &
                               _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_add_pd(whole, one), guess), room, _CMP_GT_OQ);
        if (clear != 0xFF) column = _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_div_pd(t, d), l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), timesPixelBytes<PixelBytes>(_mm256_castsi256_si128(column)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4),
                         timesPixelBytes<PixelBytes>(_mm256_extracti128_si256(column, 1)));
    }
    return i;
}

#undef TARGET

}  // namespace

void sampleOffsetsAvx512(double origin, double span, double last, std::int32_t first, std::int32_t count,
                         std::int32_t pixelBytes, std::int32_t* out)
{
    const std::int32_t done = pixelBytes == kOpaquePixelBytes
                                  ? offsets<kOpaquePixelBytes>(origin, span, last, first, count, out)
                                  : offsets<kPackedPixelBytes>(origin, span, last, first, count, out);
    sampleOffsetsSse2(origin, span, last, first + done, count - done, pixelBytes, out + done);
}

}  // namespace tubeoff
