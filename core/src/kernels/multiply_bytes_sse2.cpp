// The byte multiplier sixteen bytes at a time: the same operations as multipliedByte
// in 16-bit lanes, so every byte is the one the scalar form gives.
#include <emmintrin.h>

#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// multipliedByte of sixteen bytes.
inline __m128i multiplySixteen(__m128i c, const ByteMultiplier& m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(static_cast<short>(m.high));
    const __m128i low = _mm_set1_epi16(static_cast<short>(m.low));
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(m.threshold));
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i c0 = _mm_unpacklo_epi8(c, zero);
    const __m128i c1 = _mm_unpackhi_epi8(c, zero);
    const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, high), _mm_mulhi_epu16(c0, low)), 4);
    const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c1, high), _mm_mulhi_epu16(c1, low)), 4);
    // Bytes up to the threshold keep their value; the others become 255.
    const __m128i notAbove = _mm_cmpeq_epi8(_mm_subs_epu8(c, threshold), zero);
    return _mm_or_si128(_mm_packus_epi16(v0, v1), _mm_andnot_si128(notAbove, ones));
}

inline __m128i load(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void store(std::uint8_t* at, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}
}  // namespace

void multiplyBytesSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    if (count < 16) {
        for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
        return;
    }
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) store(out + i, multiplySixteen(load(in + i), m));
    // The last bytes as one more block that overlaps the previous one: those bytes are
    // written again with the same values.
    if (i < count) store(out + count - 16, multiplySixteen(load(in + count - 16), m));
}

void multiplyOpaquePixelsSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                              const ByteMultiplier& m)
{
    const auto four = [&](std::size_t at) {
        const __m128i opaque = _mm_set1_epi32(kOpaqueLane);  // byte 3 of each pixel
        store(out + at, _mm_or_si128(multiplySixteen(load(in + at), m), opaque));
    };
    if (pixels < 4) {
        for (std::size_t i = 0; i < 4 * pixels; i += 4) {
            for (int k = 0; k < 3; ++k) out[i + k] = multipliedByte(m, in[i + k]);
            out[i + 3] = kOpaqueByte;
        }
        return;
    }
    const std::size_t bytes = 4 * pixels;
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) four(i);
    // The last pixels as one more block of four that overlaps the previous one.
    if (i < bytes) four(bytes - 16);
}

}  // namespace tubeoff
