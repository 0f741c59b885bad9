// The byte multiplier with 512-bit vectors, 64 bytes at a time: the SSE2 form's
// operations in four times the lanes, so every byte is the one the scalar form gives.
// The last bytes of a row are one masked step; a four-byte pixel's fourth byte comes out
// opaque.

#include "kernels/avx512_intrinsics.h"
#include "kernels/kernels_x86.h"

namespace tubeoff {

namespace {

#define TARGET TUBEOFF_AVX512

// The multiplier's halves and threshold, each in every lane, held in registers for a row.
struct MultiplierVectors {
    __m512i high;
    __m512i low;
    __m512i threshold;

    TARGET static MultiplierVectors make(const ByteMultiplier& m)
    {
        return MultiplierVectors{_mm512_set1_epi16(static_cast<short>(m.high)),
                                 _mm512_set1_epi16(static_cast<short>(m.low)),
                                 _mm512_set1_epi8(static_cast<char>(m.threshold))};
    }

    // multipliedByte of 64 bytes.
    TARGET __m512i apply(__m512i c) const
    {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i c0 = _mm512_unpacklo_epi8(c, zero);
        const __m512i c1 = _mm512_unpackhi_epi8(c, zero);
        const __m512i v0 = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(c0, high), _mm512_mulhi_epu16(c0, low)), 4);
        const __m512i v1 = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(c1, high), _mm512_mulhi_epu16(c1, low)), 4);
        // Bytes above the threshold become 255.
        return _mm512_mask_mov_epi8(_mm512_packus_epi16(v0, v1), _mm512_cmpgt_epu8_mask(c, threshold),
                                    _mm512_set1_epi8(-1));
    }
};

TARGET inline __mmask64 firstBytes(std::size_t n)
{
    return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}

// bytes of in mapped into out; on four-byte pixels every fourth byte made opaque.
template <bool Opaque>
TARGET void mapBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, const ByteMultiplier& m)
{
    const MultiplierVectors multiplier = MultiplierVectors::make(m);
    const __m512i opaque = Opaque ? _mm512_set1_epi32(kOpaqueLane) : _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m512i c = _mm512_loadu_si512(in + i);
        _mm512_storeu_si512(out + i, _mm512_or_si512(multiplier.apply(c), opaque));
    }
    if (i < bytes) {
        const __mmask64 rest = firstBytes(bytes - i);
        const __m512i c = _mm512_maskz_loadu_epi8(rest, in + i);
        _mm512_mask_storeu_epi8(out + i, rest, _mm512_or_si512(multiplier.apply(c), opaque));
    }
}

#undef TARGET

}  // namespace

void multiplyBytesAvx512(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    mapBytes<false>(in, out, count, m);
}

void multiplyOpaquePixelsAvx512(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, const ByteMultiplier& m)
{
    mapBytes<true>(in, out, 4 * pixels, m);
}

}  // namespace tubeoff
