#include "collapse/byte_multiplier.h"

#include <emmintrin.h>

namespace tubeoff {

namespace {
// value = (c * m) >> kShift; m below 2^21 keeps c * high within 13 bits.
constexpr int kShift = 20;
constexpr std::uint32_t kMultiplierLimit = 1u << 21;
}  // namespace

ByteMultiplier findByteMultiplier(const std::uint8_t (&map)[256], std::int32_t threshold)
{
    ByteMultiplier none{false, 0, 0, 0};
    if (threshold < 0 || threshold > 255) return none;
    // Every c up to the threshold bounds m from both sides:
    // map[c] * 2^20 <= c * m < (map[c] + 1) * 2^20.
    std::uint32_t lo = 0;
    std::uint32_t hi = kMultiplierLimit;  // exclusive
    for (std::uint32_t c = 1; c <= static_cast<std::uint32_t>(threshold); ++c) {
        const std::uint32_t f = map[c];
        const std::uint32_t least = ((f << kShift) + c - 1) / c;
        const std::uint32_t beyond = (((f + 1) << kShift) + c - 1) / c;
        if (least > lo) lo = least;
        if (beyond < hi) hi = beyond;
    }
    if (lo >= hi) return none;
    const ByteMultiplier m{true, static_cast<std::uint16_t>(lo >> 16), static_cast<std::uint16_t>(lo & 0xFFFFu),
                             static_cast<std::uint8_t>(threshold)};
    for (int c = 0; c < 256; ++c) {
        if (multipliedByte(m, static_cast<std::uint8_t>(c)) != map[c]) return none;
    }
    return m;
}

std::uint8_t multipliedByte(const ByteMultiplier& m, std::uint8_t c)
{
    if (c > m.threshold) return 255;
    const std::uint32_t highPart = (static_cast<std::uint32_t>(c) * m.high) & 0xFFFFu;  // 16-bit low product
    const std::uint32_t lowPart = (static_cast<std::uint32_t>(c) * m.low) >> 16;          // 16-bit high product
    const std::uint32_t value = ((highPart + lowPart) & 0xFFFFu) >> 4;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);  // saturating pack
}

void multiplyBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(static_cast<short>(m.high));
    const __m128i low = _mm_set1_epi16(static_cast<short>(m.low));
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(m.threshold));
    const __m128i ones = _mm_set1_epi8(-1);
    const auto sixteen = [&](std::size_t i) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i c0 = _mm_unpacklo_epi8(c, zero);
        const __m128i c1 = _mm_unpackhi_epi8(c, zero);
        const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, high), _mm_mulhi_epu16(c0, low)), 4);
        const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c1, high), _mm_mulhi_epu16(c1, low)), 4);
        // Bytes up to the threshold keep their value; the others become 255.
        const __m128i notAbove = _mm_cmpeq_epi8(_mm_subs_epu8(c, threshold), zero);
        const __m128i v = _mm_or_si128(_mm_packus_epi16(v0, v1), _mm_andnot_si128(notAbove, ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    };
    if (count < 16) {
        for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
        return;
    }
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) sixteen(i);
    // The last bytes as one more block that overlaps the previous one: those bytes are
    // written again with the same values.
    if (i < count) sixteen(count - 16);
}

}  // namespace tubeoff
