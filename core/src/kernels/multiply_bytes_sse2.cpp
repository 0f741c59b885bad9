// The byte multiplier sixteen bytes at a time: the same operations as multipliedByte
// in 16-bit lanes, so every byte is the one the scalar form gives.
#include <emmintrin.h>

#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// The multiplier's halves and threshold, each in every lane: formed once per call and
// held in registers, since the stores through the output bytes may alias the multiplier.
struct MultiplierVectors {
    __m128i high;
    __m128i low;
    __m128i threshold;

    explicit MultiplierVectors(const ByteMultiplier& m)
        : high(_mm_set1_epi16(static_cast<short>(m.high))),
          low(_mm_set1_epi16(static_cast<short>(m.low))),
          threshold(_mm_set1_epi8(static_cast<char>(m.threshold)))
    {
    }

    // multipliedByte of sixteen bytes.
    __m128i apply(__m128i c) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i c0 = _mm_unpacklo_epi8(c, zero);
        const __m128i c1 = _mm_unpackhi_epi8(c, zero);
        const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, high), _mm_mulhi_epu16(c0, low)), 4);
        const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c1, high), _mm_mulhi_epu16(c1, low)), 4);
        // Bytes up to the threshold keep their value; the others become 255.
        const __m128i notAbove = _mm_cmpeq_epi8(_mm_subs_epu8(c, threshold), zero);
        return _mm_or_si128(_mm_packus_epi16(v0, v1), _mm_andnot_si128(notAbove, _mm_set1_epi8(-1)));
    }
};

inline __m128i load(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void store(std::uint8_t* at, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}
}  // namespace

void multiplyBytesSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& multiplied)
{
    const ByteMultiplier m = multiplied;  // a copy no store can alias
    if (count < 16) {
        for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
        return;
    }
    const MultiplierVectors multiplier(m);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) store(out + i, multiplier.apply(load(in + i)));
    // The last bytes as one more block that overlaps the previous one: those bytes are
    // written again with the same values.
    if (i < count) store(out + count - 16, multiplier.apply(load(in + count - 16)));
}

void multiplyOpaquePixelsSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                              const ByteMultiplier& multiplied)
{
    const ByteMultiplier m = multiplied;  // a copy no store can alias
    if (pixels < 4) {
        for (std::size_t i = 0; i < 4 * pixels; i += 4) {
            for (int k = 0; k < 3; ++k) out[i + k] = multipliedByte(m, in[i + k]);
            out[i + 3] = kOpaqueByte;
        }
        return;
    }
    const MultiplierVectors multiplier(m);
    const __m128i opaque = _mm_set1_epi32(kOpaqueLane);  // byte 3 of each pixel
    const auto four = [&](std::size_t at) { store(out + at, _mm_or_si128(multiplier.apply(load(in + at)), opaque)); };
    const std::size_t bytes = 4 * pixels;
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) four(i);
    // The last pixels as one more block of four that overlaps the previous one.
    if (i < bytes) four(bytes - 16);
}

}  // namespace tubeoff
