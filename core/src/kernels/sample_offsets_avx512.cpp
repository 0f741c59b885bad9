// Sample columns eight at a time without a division where it cannot matter: the
// quotient is first formed as a product with the span's reciprocal, which lies within
// 2^-50 of the divided value relative to it. Where that product lies further than
// last * 2^-45 (more than 2^-46 of itself) from every whole number, it truncates to the
// same column; the rare groups where it does not are divided exactly as the other forms
// do. Columns are truncated and scaled to byte offsets as doubles, exact in that range.
// The last few columns go through the SSE2 form.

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
    // Every product lies in 0..last (a little over at most), so last * 2^-45 is room
    // enough for each of them.
    const double room = last * 0x1p-45;
    const __m512d low = _mm512_set1_pd(room);
    const __m512d high = _mm512_set1_pd(1.0 - room);
    const __m512d bytes = _mm512_set1_pd(static_cast<double>(PixelBytes));
    const __m512d step = _mm512_set1_pd(8.0);
    const double x0 = first;
    __m512d x = _mm512_setr_pd(x0, x0 + 1.0, x0 + 2.0, x0 + 3.0, x0 + 4.0, x0 + 5.0, x0 + 6.0, x0 + 7.0);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8, x = _mm512_add_pd(x, step)) {
        const __m512d t = _mm512_sub_pd(x, o);
        const __m512d guess = _mm512_mul_pd(_mm512_mul_pd(t, reciprocal), l);
        __m512d whole = _mm512_roundscale_pd(guess, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m512d fraction = _mm512_sub_pd(guess, whole);  // exact
        const __mmask8 clear = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(fraction, low, _CMP_GT_OQ), fraction, high,
                                                       _CMP_LT_OQ);
        if (clear != 0xFF) {
            whole = _mm512_roundscale_pd(_mm512_mul_pd(_mm512_div_pd(t, d), l), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        }
        // The byte offset as a double (exact: below 2^31), then converted.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvttpd_epi32(_mm512_mul_pd(whole, bytes)));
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
