// Sample columns two at a time. Vector subtraction, division and multiplication round
// exactly as the scalar ones do, so the columns are the ones the per-pixel formula gives.
#include <emmintrin.h>

#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// One column at a time, for the ends of a run. The conversion instruction truncates and
// has no undefined case.
inline std::int32_t oneOffset(double origin, double span, double last, double x, std::int32_t pixelBytes)
{
    return pixelBytes * _mm_cvttsd_si32(_mm_set_sd((x - origin) / span * last));
}

template <std::int32_t PixelBytes>
void offsets(double origin, double span, double last, std::int32_t first, std::int32_t count, std::int32_t* out)
{
    const __m128d o = _mm_set1_pd(origin);
    const __m128d d = _mm_set1_pd(span);
    const __m128d l = _mm_set1_pd(last);
    const __m128d step = _mm_set1_pd(4.0);
    const double x0 = first;
    __m128d xa = _mm_set_pd(x0 + 1.0, x0);
    __m128d xb = _mm_set_pd(x0 + 3.0, x0 + 2.0);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i ca = _mm_cvttpd_epi32(_mm_mul_pd(_mm_div_pd(_mm_sub_pd(xa, o), d), l));
        const __m128i cb = _mm_cvttpd_epi32(_mm_mul_pd(_mm_div_pd(_mm_sub_pd(xb, o), d), l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), timesPixelBytes<PixelBytes>(_mm_unpacklo_epi64(ca, cb)));
        xa = _mm_add_pd(xa, step);
        xb = _mm_add_pd(xb, step);
    }
    for (; i < count; ++i) out[i] = oneOffset(origin, span, last, x0 + i, PixelBytes);
}
}  // namespace

void sampleOffsetsSse2(double origin, double span, double last, std::int32_t first, std::int32_t count,
                       std::int32_t pixelBytes, std::int32_t* out)
{
    if (pixelBytes == kOpaquePixelBytes) {
        offsets<kOpaquePixelBytes>(origin, span, last, first, count, out);
    } else {
        offsets<kPackedPixelBytes>(origin, span, last, first, count, out);
    }
}

}  // namespace tubeoff
