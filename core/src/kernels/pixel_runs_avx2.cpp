// The pixel loops with 256-bit integer vectors, eight pixels at a time: the tone rules'
// own double expressions, four components per instruction, with IEEE results identical
// to the scalar ones; the picture layer alone takes the tone's integer form where one
// reproduces its table (collapse/picture_tone_integers.h). Pixels of three bytes are
// gathered from 16-byte loads; pixels of four bytes one 32-bit load each.
#include <immintrin.h>

#include <cstring>

#include "collapse/output_byte.h"
#include "collapse/picture_tone_integers.h"
#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {

#define TARGET __attribute__((target("avx2")))

// The tone factors, each in all four lanes.
struct ToneVectors {
    __m256d keep;
    __m256d half;
    __m256d lift;
    __m256d underWeight;
    __m256d point5;
    __m256d full;
};

TARGET inline ToneVectors toneVectors(const ToneFactors& f)
{
    return ToneVectors{_mm256_set1_pd(f.keep),        _mm256_set1_pd(f.half), _mm256_set1_pd(f.lift),
                       _mm256_set1_pd(f.underWeight), _mm256_set1_pd(0.5),    _mm256_set1_pd(255.0)};
}

// pictureTone of four components: c * keep, or addClamp(c * 0.5, lift), where
// addClamp's sum < 255 ? sum : 255 is min(sum, 255) operand for operand.
template <ToneFamily F>
TARGET inline __m256d pictureTones(__m256d c, const ToneVectors& t)
{
    if (F == ToneFamily::Dimming) return _mm256_mul_pd(c, t.keep);
    return _mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(c, t.point5), t.lift), t.full);
}

// scanTone of four components over picture-layer values p. The whitening family's
// sum >= 255 ? 255 : sum is min(255, sum): 255 when 255 < sum, otherwise the sum
// (NaN included).
template <ToneFamily F>
TARGET inline __m256d scanTones(__m256d c, __m256d p, const ToneVectors& t)
{
    if (F == ToneFamily::Dimming) return _mm256_add_pd(_mm256_mul_pd(c, t.keep), _mm256_mul_pd(p, t.half));
    const __m256d sum = _mm256_add_pd(pictureTones<F>(c, t), _mm256_mul_pd(p, t.underWeight));
    return _mm256_min_pd(t.full, sum);
}

// The store rule for four values: truncate toward zero, keep the low eight bits. The
// conversion gives 0x80000000 for a value outside the 32-bit range, whose low byte is
// 0, as storeByte's.
TARGET inline __m128i truncated(__m256d v)
{
    return _mm256_cvttpd_epi32(v);
}

// Shuffle selectors. A selector byte with its top bit set gives 0.
TARGET inline __m128i spreadPixels()  // byte 0 of lanes 0..3, three times each
{
    return _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
}
TARGET inline __m128i componentSteps()  // + 0, 1, 2 within each pixel; nothing in the top four
{
    return _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, -128, -128, -128, -128);
}
TARGET inline __m128i firstPairOnly()
{
    return _mm_setr_epi8(0, 0, 0, 0, 0, 0, -128, -128, -128, -128, -128, -128, 0, 0, 0, 0);
}
TARGET inline __m128i secondPairOnly()
{
    return _mm_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Selector for bytes 4k .. 4k + 3 of twelve into four 32-bit lanes.
template <int k>
TARGET inline __m128i quarterLanes()
{
    constexpr char b = 4 * k;
    return _mm_setr_epi8(b, -1, -1, -1, b + 1, -1, -1, -1, b + 2, -1, -1, -1, b + 3, -1, -1, -1);
}

// Selector of the low bytes of four 32-bit lanes into bytes 4k .. 4k + 3.
template <int k>
TARGET inline __m128i lowBytesAt()
{
    constexpr char z = -1;
    return k == 0   ? _mm_setr_epi8(0, 4, 8, 12, z, z, z, z, z, z, z, z, z, z, z, z)
           : k == 1 ? _mm_setr_epi8(z, z, z, z, 0, 4, 8, 12, z, z, z, z, z, z, z, z)
                    : _mm_setr_epi8(z, z, z, z, z, z, z, z, 0, 4, 8, 12, z, z, z, z);
}

TARGET inline __m256i bothLanes(__m128i v)
{
    return _mm256_broadcastsi128_si256(v);
}

// Pixels one by one into twelve bytes, for the ends of rows and samples far apart.
TARGET inline __m128i copyFour(const std::uint8_t* row, const std::int32_t* offsets)
{
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* c = row + offsets[i];
        words[i] = c[0] | c[1] << 8 | c[2] << 16;
    }
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    return _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

// Four pixels of a run, pixel i from row + offsets[i], as twelve bytes (the top four
// are 0). Offsets rise with x: pixels 0 and 1 come from the 16 bytes at the first one's
// offset and pixels 2 and 3 from the 16 bytes at the third one's, which serves any
// spacing up to four pixels.
TARGET inline __m128i gatherFour(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t rowBytes)
{
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets));
    const __m128i rel = _mm_sub_epi32(at, _mm_shuffle_epi32(at, _MM_SHUFFLE(2, 2, 0, 0)));
    const bool near = _mm_movemask_epi8(_mm_cmpgt_epi32(rel, _mm_set1_epi32(13))) == 0;
    if (!near || offsets[2] > rowBytes - 16) return copyFour(row, offsets);
    const __m128i select = _mm_add_epi8(_mm_shuffle_epi8(rel, spreadPixels()), componentSteps());
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[0]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[2]));
    return _mm_or_si128(_mm_shuffle_epi8(a, _mm_or_si128(select, firstPairOnly())),
                        _mm_shuffle_epi8(b, _mm_or_si128(select, secondPairOnly())));
}

// Eight pixels as two lanes of twelve bytes: pixels 0..3 in the low lane, 4..7 in the
// high one, each gathered as gatherFour does.
TARGET inline __m256i gatherEight(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t rowBytes)
{
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    const __m256i rel = _mm256_sub_epi32(at, _mm256_shuffle_epi32(at, _MM_SHUFFLE(2, 2, 0, 0)));
    const bool near = _mm256_movemask_epi8(_mm256_cmpgt_epi32(rel, _mm256_set1_epi32(13))) == 0;
    if (!near || offsets[6] > rowBytes - 16) {
        return _mm256_set_m128i(copyFour(row, offsets + 4), copyFour(row, offsets));
    }
    const __m256i select = _mm256_add_epi8(_mm256_shuffle_epi8(rel, bothLanes(spreadPixels())),
                                           bothLanes(componentSteps()));
    const __m256i a = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[4])),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[0])));
    const __m256i b = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[6])),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[2])));
    return _mm256_or_si256(_mm256_shuffle_epi8(a, _mm256_or_si256(select, bothLanes(firstPairOnly()))),
                           _mm256_shuffle_epi8(b, _mm256_or_si256(select, bothLanes(secondPairOnly()))));
}

// Quarter k (bytes 4k .. 4k + 3) of the twelve bytes of each lane, as doubles.
struct Quarters {
    __m256d low;   // pixels 0..3
    __m256d high;  // pixels 4..7
};

template <int k>
TARGET inline Quarters quarters(__m256i bytes)
{
    const __m256i lanes = _mm256_shuffle_epi8(bytes, bothLanes(quarterLanes<k>()));
    return Quarters{_mm256_cvtepi32_pd(_mm256_castsi256_si128(lanes)),
                    _mm256_cvtepi32_pd(_mm256_extracti128_si256(lanes, 1))};
}

template <int k>
TARGET inline __m256d quarter(__m128i bytes)
{
    return _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, quarterLanes<k>()));
}

// Writes the low bytes of three groups of four 32-bit values as twelve bytes.
TARGET inline void storeTwelve(std::uint8_t* out, __m128i a, __m128i b, __m128i c)
{
    const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, lowBytesAt<0>()),
                                                    _mm_shuffle_epi8(b, lowBytesAt<1>())),
                                       _mm_shuffle_epi8(c, lowBytesAt<2>()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::int32_t tail = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &tail, 4);
}

// Writes eight pixels: the low bytes of quarter k of pixels 0..3 (low[k]) and of
// pixels 4..7 (high[k]), as 24 bytes.
TARGET inline void storeTwentyFour(std::uint8_t* out, const __m128i (&low)[3], const __m128i (&high)[3])
{
    const __m256i bytes = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_set_m128i(high[0], low[0]), bothLanes(lowBytesAt<0>())),
                        _mm256_shuffle_epi8(_mm256_set_m128i(high[1], low[1]), bothLanes(lowBytesAt<1>()))),
        _mm256_shuffle_epi8(_mm256_set_m128i(high[2], low[2]), bothLanes(lowBytesAt<2>())));
    // Twelve bytes from each lane, one after the other.
    const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
}

// Pixels of four bytes: one 32-bit load per pixel, the fourth byte never used.
template <int k>
TARGET inline __m128i componentLanes()  // byte k of each of four pixels into 32-bit lanes
{
    return _mm_setr_epi8(k, -1, -1, -1, k + 4, -1, -1, -1, k + 8, -1, -1, -1, k + 12, -1, -1, -1);
}

// Pixels from the 32-bit values of their components, (c0 & 255) | (c1 & 255) << 8 |
// (c2 & 255) << 16, with the fourth byte opaque.
TARGET inline __m256i opaquePixels(__m256i c0, __m256i c1, __m256i c2)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i opaque = _mm256_set1_epi32(kOpaqueLane);
    const __m256i low = _mm256_or_si256(_mm256_and_si256(c0, byte), _mm256_slli_epi32(_mm256_and_si256(c1, byte), 8));
    return _mm256_or_si256(low, _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c2, byte), 16), opaque));
}

TARGET inline __m128i opaquePixels(__m128i c0, __m128i c1, __m128i c2)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i opaque = _mm_set1_epi32(kOpaqueLane);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(c0, byte), _mm_slli_epi32(_mm_and_si128(c1, byte), 8)),
                        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(c2, byte), 16), opaque));
}

// How runs of each pixel size load eight and four pixels, split them into components as
// doubles and store them. Eight pixels are two lanes of four: pixels 0..3 in the low lane.
template <int PixelBytes>
struct PixelForm;

template <>
struct PixelForm<3> {
    TARGET static __m256i eight(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t rowBytes)
    {
        return gatherEight(row, offsets, rowBytes);
    }
    TARGET static __m128i four(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t rowBytes)
    {
        return gatherFour(row, offsets, rowBytes);
    }
    template <int k>
    TARGET static Quarters components(__m256i bytes)
    {
        return quarters<k>(bytes);
    }
    template <int k>
    TARGET static __m256d components(__m128i bytes)
    {
        return quarter<k>(bytes);
    }
    TARGET static void storeEight(std::uint8_t* out, const __m128i (&low)[3], const __m128i (&high)[3])
    {
        storeTwentyFour(out, low, high);
    }
    TARGET static void storeFour(std::uint8_t* out, __m128i a, __m128i b, __m128i c)
    {
        storeTwelve(out, a, b, c);
    }
    // The toned bytes of eight and of four pixels as loaded.
    TARGET static void storeEightBytes(std::uint8_t* out, __m256i bytes)
    {
        // Twelve bytes from each lane, one after the other.
        const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    TARGET static void storeFourBytes(std::uint8_t* out, __m128i bytes)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const std::int32_t tail = _mm_extract_epi32(bytes, 2);
        std::memcpy(out + 8, &tail, 4);
    }
    static void finishPixel(std::uint8_t*) {}
};

template <>
struct PixelForm<4> {
    TARGET static __m256i eight(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t)
    {
        return _mm256_set_m128i(four(row, offsets + 4, 0), four(row, offsets, 0));
    }
    TARGET static __m128i four(const std::uint8_t* row, const std::int32_t* offsets, std::int32_t)
    {
        return _mm_setr_epi32(word(row + offsets[0]), word(row + offsets[1]), word(row + offsets[2]),
                              word(row + offsets[3]));
    }
    static std::int32_t word(const std::uint8_t* at)
    {
        std::int32_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    }
    template <int k>
    TARGET static Quarters components(__m256i bytes)
    {
        const __m256i lanes = _mm256_shuffle_epi8(bytes, bothLanes(componentLanes<k>()));
        return Quarters{_mm256_cvtepi32_pd(_mm256_castsi256_si128(lanes)),
                        _mm256_cvtepi32_pd(_mm256_extracti128_si256(lanes, 1))};
    }
    template <int k>
    TARGET static __m256d components(__m128i bytes)
    {
        return _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, componentLanes<k>()));
    }
    TARGET static void storeEight(std::uint8_t* out, const __m128i (&low)[3], const __m128i (&high)[3])
    {
        const __m256i v = opaquePixels(_mm256_set_m128i(high[0], low[0]), _mm256_set_m128i(high[1], low[1]),
                                       _mm256_set_m128i(high[2], low[2]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
    TARGET static void storeFour(std::uint8_t* out, __m128i a, __m128i b, __m128i c)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), opaquePixels(a, b, c));
    }
    TARGET static void storeEightBytes(std::uint8_t* out, __m256i bytes)
    {
        const __m256i opaque = _mm256_set1_epi32(kOpaqueLane);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(bytes, opaque));
    }
    TARGET static void storeFourBytes(std::uint8_t* out, __m128i bytes)
    {
        const __m128i opaque = _mm_set1_epi32(kOpaqueLane);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(bytes, opaque));
    }
    static void finishPixel(std::uint8_t* out) { out[3] = kOpaqueByte; }
};

template <ToneFamily F, int P>
TARGET void pictureRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, const ToneFactors& f)
{
    using Form = PixelForm<P>;
    const ToneVectors t = toneVectors(f);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8, out += 8 * P) {
        const __m256i c = Form::eight(row, offsets + i, rowBytes);
        const Quarters q0 = Form::template components<0>(c);
        const Quarters q1 = Form::template components<1>(c);
        const Quarters q2 = Form::template components<2>(c);
        const __m128i low[3] = {truncated(pictureTones<F>(q0.low, t)), truncated(pictureTones<F>(q1.low, t)),
                                truncated(pictureTones<F>(q2.low, t))};
        const __m128i high[3] = {truncated(pictureTones<F>(q0.high, t)), truncated(pictureTones<F>(q1.high, t)),
                                 truncated(pictureTones<F>(q2.high, t))};
        Form::storeEight(out, low, high);
    }
    if (i + 4 <= count) {
        const __m128i c = Form::four(row, offsets + i, rowBytes);
        Form::storeFour(out, truncated(pictureTones<F>(Form::template components<0>(c), t)),
                        truncated(pictureTones<F>(Form::template components<1>(c), t)),
                        truncated(pictureTones<F>(Form::template components<2>(c), t)));
        i += 4;
        out += 4 * P;
    }
    for (; i < count; ++i, out += P) {
        for (int k = 0; k < 3; ++k) out[k] = storeByte(pictureTone(F, f, row[offsets[i] + k]));
        Form::finishPixel(out);
    }
}

// The picture tone's integer form on 16-bit lanes: (c * high + ((c * low) >> 16)) >> 4,
// or (c + offset) >> 1; the pack to bytes saturates at 255, as integerPictureByte does.
// Its constants, each in every lane, are formed once per run and held in registers.
struct IntegerToneVectors {
    __m256i high;
    __m256i low;
    __m256i offset;

    TARGET static IntegerToneVectors make(const PictureToneIntegers& form)
    {
        return IntegerToneVectors{_mm256_set1_epi16(static_cast<short>(form.multiplier.high)),
                                  _mm256_set1_epi16(static_cast<short>(form.multiplier.low)),
                                  _mm256_set1_epi16(static_cast<short>(form.offset))};
    }

    template <ToneFamily F>
    TARGET __m256i tones(__m256i c) const
    {
        if (F == ToneFamily::Dimming) {
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, high), _mm256_mulhi_epu16(c, low)), 4);
        }
        return _mm256_srli_epi16(_mm256_add_epi16(c, offset), 1);
    }

    template <ToneFamily F>
    TARGET __m128i tones(__m128i c) const
    {
        if (F == ToneFamily::Dimming) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, _mm256_castsi256_si128(high)),
                                                _mm_mulhi_epu16(c, _mm256_castsi256_si128(low))),
                                  4);
        }
        return _mm_srli_epi16(_mm_add_epi16(c, _mm256_castsi256_si128(offset)), 1);
    }
};

// Picture layer alone with the tone's integer form. The dimming multiplier has no byte
// above its threshold (255), so no byte needs burning out. Every loaded byte is toned;
// a four-byte pixel's fourth byte is then made opaque.
template <ToneFamily F, int P>
TARGET void integerPictureRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets,
                              std::int32_t count, std::int32_t rowBytes, const PictureToneIntegers& integers)
{
    using Form = PixelForm<P>;
    const PictureToneIntegers form = integers;  // a copy no store of the run can alias
    const IntegerToneVectors t = IntegerToneVectors::make(form);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8, out += 8 * P) {
        const __m256i c = Form::eight(row, offsets + i, rowBytes);
        const __m256i zero = _mm256_setzero_si256();
        Form::storeEightBytes(out, _mm256_packus_epi16(t.tones<F>(_mm256_unpacklo_epi8(c, zero)),
                                                       t.tones<F>(_mm256_unpackhi_epi8(c, zero))));
    }
    if (i + 4 <= count) {
        const __m128i c = Form::four(row, offsets + i, rowBytes);
        const __m128i zero = _mm_setzero_si128();
        Form::storeFourBytes(out, _mm_packus_epi16(t.tones<F>(_mm_unpacklo_epi8(c, zero)),
                                                   t.tones<F>(_mm_unpackhi_epi8(c, zero))));
        i += 4;
        out += 4 * P;
    }
    for (; i < count; ++i, out += P) {
        for (int k = 0; k < 3; ++k) out[k] = integerPictureByte(form, row[offsets[i] + k]);
        Form::finishPixel(out);
    }
}

// Scan-line pixels over picture-layer values (Over) or over none.
template <ToneFamily F, bool Over, int P>
TARGET void scanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                    const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                    std::int32_t rowBytes, const ToneFactors& f)
{
    using Form = PixelForm<P>;
    const ToneVectors t = toneVectors(f);
    const __m256d none = _mm256_setzero_pd();
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8, out += 8 * P) {
        const __m256i c = Form::eight(scanRow, scanOffsets + i, rowBytes);
        Quarters p0{none, none};
        Quarters p1{none, none};
        Quarters p2{none, none};
        if (Over) {
            const __m256i p = Form::eight(picRow, picOffsets + i, rowBytes);
            p0 = Form::template components<0>(p);
            p1 = Form::template components<1>(p);
            p2 = Form::template components<2>(p);
            p0 = {pictureTones<F>(p0.low, t), pictureTones<F>(p0.high, t)};
            p1 = {pictureTones<F>(p1.low, t), pictureTones<F>(p1.high, t)};
            p2 = {pictureTones<F>(p2.low, t), pictureTones<F>(p2.high, t)};
        }
        const Quarters c0 = Form::template components<0>(c);
        const Quarters c1 = Form::template components<1>(c);
        const Quarters c2 = Form::template components<2>(c);
        const __m128i low[3] = {truncated(scanTones<F>(c0.low, p0.low, t)), truncated(scanTones<F>(c1.low, p1.low, t)),
                                truncated(scanTones<F>(c2.low, p2.low, t))};
        const __m128i high[3] = {truncated(scanTones<F>(c0.high, p0.high, t)),
                                 truncated(scanTones<F>(c1.high, p1.high, t)),
                                 truncated(scanTones<F>(c2.high, p2.high, t))};
        Form::storeEight(out, low, high);
    }
    if (i + 4 <= count) {
        const __m128i c = Form::four(scanRow, scanOffsets + i, rowBytes);
        __m256d p[3] = {none, none, none};
        if (Over) {
            const __m128i b = Form::four(picRow, picOffsets + i, rowBytes);
            p[0] = pictureTones<F>(Form::template components<0>(b), t);
            p[1] = pictureTones<F>(Form::template components<1>(b), t);
            p[2] = pictureTones<F>(Form::template components<2>(b), t);
        }
        Form::storeFour(out, truncated(scanTones<F>(Form::template components<0>(c), p[0], t)),
                        truncated(scanTones<F>(Form::template components<1>(c), p[1], t)),
                        truncated(scanTones<F>(Form::template components<2>(c), p[2], t)));
        i += 4;
        out += 4 * P;
    }
    for (; i < count; ++i, out += P) {
        for (int k = 0; k < 3; ++k) {
            const double p = Over ? pictureTone(F, f, picRow[picOffsets[i] + k]) : 0.0;
            out[k] = storeByte(scanTone(F, f, scanRow[scanOffsets[i] + k], p));
        }
        Form::finishPixel(out);
    }
}

template <int P>
void pictureRunOf(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                  std::int32_t rowBytes, ToneFamily family, const ToneFactors& factors,
                  const PictureToneIntegers& integers)
{
    const bool dimming = family == ToneFamily::Dimming;
    if (integers.exact && integers.family == family) {
        if (dimming) {
            integerPictureRun<ToneFamily::Dimming, P>(out, row, offsets, count, rowBytes, integers);
        } else {
            integerPictureRun<ToneFamily::Whitening, P>(out, row, offsets, count, rowBytes, integers);
        }
    } else if (dimming) {
        pictureRun<ToneFamily::Dimming, P>(out, row, offsets, count, rowBytes, factors);
    } else {
        pictureRun<ToneFamily::Whitening, P>(out, row, offsets, count, rowBytes, factors);
    }
}

template <int P>
void scanRunOf(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
               const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t rowBytes,
               ToneFamily family, const ToneFactors& f)
{
    if (family == ToneFamily::Dimming) {
        if (picRow != nullptr) {
            scanRun<ToneFamily::Dimming, true, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, f);
        } else {
            scanRun<ToneFamily::Dimming, false, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, f);
        }
    } else if (picRow != nullptr) {
        scanRun<ToneFamily::Whitening, true, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, f);
    } else {
        scanRun<ToneFamily::Whitening, false, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, f);
    }
}

#undef TARGET

}  // namespace

void pictureRunAvx2(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                    std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        pictureRunOf<kOpaquePixelBytes>(out, row, offsets, count, rowBytes, tones.family, tones.factors,
                                        tones.pictureIntegers);
    } else {
        pictureRunOf<kPackedPixelBytes>(out, row, offsets, count, rowBytes, tones.family, tones.factors,
                                        tones.pictureIntegers);
    }
}

void scanRunAvx2(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                 const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                 std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        scanRunOf<kOpaquePixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones.family,
                                     tones.factors);
    } else {
        scanRunOf<kPackedPixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones.family,
                                     tones.factors);
    }
}

}  // namespace tubeoff
