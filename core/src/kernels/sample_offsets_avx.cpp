// Sample columns four at a time, for processors with 256-bit vectors; the last few go
// through the SSE2 form.
#include <immintrin.h>

#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// Writes whole groups of eight and returns how many columns that was, leaving the rest to the
// caller: a count of 21 returns 16, a count below 8 returns 0.
template <std::int32_t PixelBytes>
__attribute__((target("avx"))) std::int32_t offsets(double origin, double span, double last, std::int32_t first,
                                                     std::int32_t count, std::int32_t* out)
{
    const __m256d o = _mm256_set1_pd(origin);
    const __m256d d = _mm256_set1_pd(span);
    const __m256d l = _mm256_set1_pd(last);
    const __m256d step = _mm256_set1_pd(8.0);
    const double x0 = first;
    // The intrinsic takes its highest lane first, so x0 lands in lane 0 and is stored at out[i].
    __m256d xa = _mm256_set_pd(x0 + 3.0, x0 + 2.0, x0 + 1.0, x0);
    __m256d xb = _mm256_set_pd(x0 + 7.0, x0 + 6.0, x0 + 5.0, x0 + 4.0);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Subtract, divide, multiply, then truncate, in the plain form's order: another order
        // could round differently and move a column by one.
        const __m128i ca = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(xa, o), d), l));
        const __m128i cb = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(xb, o), d), l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), timesPixelBytes<PixelBytes>(ca));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), timesPixelBytes<PixelBytes>(cb));
        // Columns are whole numbers, which doubles hold exactly in this range, so repeated adding
        // gathers no error.
        xa = _mm256_add_pd(xa, step);
        xb = _mm256_add_pd(xb, step);
    }
    // The vector upper halves are cleared before the SSE2 code runs.
    _mm256_zeroupper();
    return i;
}
}  // namespace

void sampleOffsetsAvx(double origin, double span, double last, std::int32_t first, std::int32_t count,
                      std::int32_t pixelBytes, std::int32_t* out)
{
    const std::int32_t done = pixelBytes == kOpaquePixelBytes
                                  ? offsets<kOpaquePixelBytes>(origin, span, last, first, count, out)
                                  : offsets<kPackedPixelBytes>(origin, span, last, first, count, out);
    // For 21 columns this passes on the last 5, starting at first + 16 and out + 16.
    sampleOffsetsSse2(origin, span, last, first + done, count - done, pixelBytes, out + done);
}

}  // namespace tubeoff
