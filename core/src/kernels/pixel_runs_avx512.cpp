// The pixel loops with 512-bit vectors, sixteen pixels at a time. The samples of sixteen
// pixels lie within 128 bytes of a row wherever the layer is not shrunk below about a
// third (pixels of three bytes) or a half (four bytes); one byte permute picks their
// components out of two loads, in the output's own layout. The picture tone and the
// scan-line tone over no picture are byte tables of 256 entries, looked up 64 bytes at a
// time; the scan-line tone over a picture is the frame's two-byte integer form
// (collapse/scan_tone_integers.h) in 32-bit lanes, or, for frames where that form's values
// lie near whole numbers too often, the tone rule's doubles eight at a time. Pixels whose
// samples lie further apart are toned one at a time by the same rules.

#include "collapse/output_byte.h"
#include "collapse/scan_tone_integers.h"
#include "collapse/tone.h"
#include "kernels/avx512_intrinsics.h"
#include "kernels/kernels_x86.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {

#define TARGET TUBEOFF_AVX512

constexpr int kGroup = 16;        // pixels per step
constexpr int kWindowBytes = 128; // bytes of a row one permute picks from
constexpr int kPrefetchBytes = 512;

// Per component byte j of sixteen pixels of P bytes: the byte of its pixel's offset
// (lane j / P of the offsets, as bytes) and its place j % P within the pixel.
template <int P>
struct GroupLayout {
    alignas(64) std::uint8_t offsetByte[64];
    alignas(64) std::uint8_t place[64];

    constexpr GroupLayout() : offsetByte(), place()
    {
        for (int j = 0; j < 64; ++j) {
            const bool used = j < kGroup * P;
            offsetByte[j] = static_cast<std::uint8_t>(used ? 4 * (j / P) : 0);
            place[j] = static_cast<std::uint8_t>(used ? j % P : 0);
        }
    }
};
template <int P>
constexpr GroupLayout<P> kLayout{};

TARGET inline __m512i load64(const void* at)
{
    return _mm512_loadu_si512(at);
}

// The mask of the first n bytes (n may be negative or above 64).
TARGET inline __mmask64 firstBytes(std::int64_t n)
{
    if (n <= 0) return 0;
    if (n >= 64) return ~__mmask64{0};
    return (__mmask64{1} << n) - 1;
}

// What picks the components of sixteen pixels from a row, held in registers for a run.
template <int P>
struct Picker {
    __m512i offsetByte;
    __m512i place;

    TARGET static Picker make()
    {
        return Picker{load64(kLayout<P>.offsetByte), load64(kLayout<P>.place)};
    }

    // The components of the n (1..16) pixels at row + offsets[0 .. n - 1] into bytes
    // 0 .. P * n - 1, in the output's layout; false where they do not lie within one
    // window. Offsets rise with the pixels.
    TARGET bool pick(const std::uint8_t* row, const std::int32_t* offsets, int n, std::int32_t rowBytes,
                     __m512i& bytes) const
    {
        const std::int32_t first = offsets[0];
        if (offsets[n - 1] - first > kWindowBytes - P) return false;
        const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
        const __m512i at = _mm512_maskz_loadu_epi32(lanes, offsets);
        const __m512i rel = _mm512_maskz_sub_epi32(lanes, at, _mm512_set1_epi32(first));
        const __m512i index = _mm512_add_epi8(_mm512_permutexvar_epi8(offsetByte, rel), place);
        const std::uint8_t* from = row + first;
        const std::int32_t left = rowBytes - first;  // both offsets into the row: no overflow
        __m512i low;
        __m512i high;
        // The row is read once, from main memory where the frame is cold: its bytes a few
        // steps ahead are asked for now.
        if (left >= kPrefetchBytes) _mm_prefetch(reinterpret_cast<const char*>(from + kPrefetchBytes), _MM_HINT_T0);
        if (left >= kWindowBytes) {
            low = load64(from);
            high = load64(from + 64);
        } else {
            // The row ends inside the window: bytes past it are neither read nor used.
            low = _mm512_maskz_loadu_epi8(firstBytes(left), from);
            high = left > 64 ? _mm512_maskz_loadu_epi8(firstBytes(left - 64), from + 64) : _mm512_setzero_si512();
        }
        bytes = _mm512_permutex2var_epi8(low, index, high);
        return true;
    }
};

// A byte table of 256 entries in four registers.
struct ByteTable {
    __m512i quarter[4];

    TARGET static ByteTable make(const std::uint8_t* table)
    {
        return ByteTable{{load64(table), load64(table + 64), load64(table + 128), load64(table + 192)}};
    }

    TARGET __m512i lookUp(__m512i bytes) const
    {
        const __m512i low = _mm512_permutex2var_epi8(quarter[0], bytes, quarter[1]);
        const __m512i high = _mm512_permutex2var_epi8(quarter[2], bytes, quarter[3]);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
    }
};

// Writes n pixels of P bytes from their component bytes; a fourth byte is made opaque.
// A whole group of three-byte pixels is written as 32 and 16 bytes, without a mask: a
// 64-bit mask costs a 32-bit build a trip through memory that the processor cannot
// forward to the store.
template <int P>
struct PixelStore {
    __m512i opaque;

    TARGET static PixelStore make()
    {
        return PixelStore{_mm512_set1_epi32(kOpaqueLane)};
    }

    TARGET void store(std::uint8_t* out, __m512i bytes, int n) const
    {
        if constexpr (P == kOpaquePixelBytes) bytes = _mm512_or_si512(bytes, opaque);
        if (n != kGroup) {
            _mm512_mask_storeu_epi8(out, firstBytes(std::int64_t{P} * n), bytes);
        } else if constexpr (P == kOpaquePixelBytes) {
            _mm512_storeu_si512(out, bytes);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm512_extracti32x4_epi32(bytes, 2));
        }
    }
};

// Pixels whose samples lie too far apart, one at a time from the same table.
template <int P>
inline void lookUpEach(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, int n,
                       const std::uint8_t* table)
{
    for (int i = 0; i < n; ++i, out += P) {
        const std::uint8_t* c = row + offsets[i];
        out[0] = table[c[0]];
        out[1] = table[c[1]];
        out[2] = table[c[2]];
        if constexpr (P == kOpaquePixelBytes) out[3] = kOpaqueByte;
    }
}

// Every pixel of a run through one byte table.
template <int P>
TARGET void tableRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                     std::int32_t rowBytes, const std::uint8_t* table)
{
    const Picker<P> picker = Picker<P>::make();
    const ByteTable tones = ByteTable::make(table);
    const PixelStore<P> writer = PixelStore<P>::make();
    for (std::int32_t i = 0; i < count; i += kGroup, out += kGroup * P) {
        const int n = count - i < kGroup ? count - i : kGroup;
        __m512i bytes;
        if (picker.pick(row, offsets + i, n, rowBytes, bytes)) {
            writer.store(out, tones.lookUp(bytes), n);
        } else {
            lookUpEach<P>(out, row, offsets + i, n, table);
        }
    }
}

// The two-byte integer form's scales and offset halves, each in every 32-bit lane: a
// lane holds the scan-line byte in its low and the byte under it in its high 16 bits.
// A form that was not checked against the table has its components whose value lies
// near a whole number evaluated by the tone rule itself.
template <ToneFamily F>
struct ScanFormVectors {
    __m512i highScales;
    __m512i lowScales;
    __m512i highOffset;
    __m512i lowOffset;
    __m512i fraction;
    ScanToneIntegers form;
    ToneFactors factors;

    TARGET static ScanFormVectors make(const ScanToneIntegers& form, const ToneFactors& f)
    {
        constexpr std::int32_t half = (1 << kScanToneHalfBits) - 1;
        const auto pairOf = [](std::int32_t scan, std::int32_t under) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(under) << 16 | static_cast<std::uint32_t>(scan));
        };
        return ScanFormVectors{
            _mm512_set1_epi32(pairOf(form.scale >> kScanToneHalfBits, form.underScale >> kScanToneHalfBits)),
            _mm512_set1_epi32(pairOf(form.scale & half, form.underScale & half)),
            _mm512_set1_epi32(static_cast<std::int32_t>(form.offset >> kScanToneHalfBits)),
            _mm512_set1_epi32(static_cast<std::int32_t>(form.offset & half)),
            _mm512_set1_epi32(half),
            form,
            f};
    }

    std::uint8_t rule(std::uint8_t scan, std::uint8_t under) const
    {
        return storeByte(scanTone(F, factors, scan, pictureTone(F, factors, under)));
    }

    std::uint8_t one(std::uint8_t scan, std::uint8_t under) const
    {
        const std::int32_t value = integerScanValue(form, scan, under, form.offset);
        return !form.exact && integerScanNearWhole(value) ? rule(scan, under) : integerScanByte(value);
    }

    // The bytes of sixteen scan-line components over sixteen components under them.
    TARGET __m128i sixteen(__m128i scan, __m128i under) const
    {
        const __m512i pair = _mm512_or_si512(_mm512_cvtepu8_epi32(scan), _mm512_slli_epi32(_mm512_cvtepu8_epi32(under), 16));
        const __m512i high = _mm512_add_epi32(_mm512_madd_epi16(pair, highScales), highOffset);
        const __m512i low = _mm512_add_epi32(_mm512_madd_epi16(pair, lowScales), lowOffset);
        const __m512i value = _mm512_add_epi32(high, _mm512_srli_epi32(low, kScanToneHalfBits));
        // Saturating: whole parts above 255 give 255.
        const __m128i bytes = _mm512_cvtusepi32_epi8(_mm512_srli_epi32(value, kScanToneShift - kScanToneHalfBits));
        if (form.exact) return bytes;
        const __m512i top = _mm512_and_si512(value, fraction);
        const __mmask16 near = _mm512_cmpeq_epi32_mask(top, _mm512_setzero_si512()) |
                               _mm512_cmpeq_epi32_mask(top, fraction);
        if (near == 0) return bytes;
        alignas(16) std::uint8_t c[16];
        alignas(16) std::uint8_t u[16];
        alignas(16) std::uint8_t out[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), scan);
        _mm_store_si128(reinterpret_cast<__m128i*>(u), under);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), bytes);
        for (int i = 0; i < 16; ++i) {
            if (near >> i & 1) out[i] = rule(c[i], u[i]);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
    }
};

// The tone rules' own double operations on eight components per instruction, for frames
// whose scan-line tone has no exact two-byte form. IEEE results are the scalar ones;
// min(sum, 255) and min(255, sum) are addClamp's and the whitening cap's comparisons
// operand for operand, as in the AVX2 form.
template <ToneFamily F>
struct ToneRuleVectors {
    ToneFactors factors;
    __m512d keep;
    __m512d half;
    __m512d lift;
    __m512d underWeight;
    __m512d point5;
    __m512d full;

    TARGET static ToneRuleVectors make(const ToneFactors& f)
    {
        return ToneRuleVectors{f,
                               _mm512_set1_pd(f.keep),
                               _mm512_set1_pd(f.half),
                               _mm512_set1_pd(f.lift),
                               _mm512_set1_pd(f.underWeight),
                               _mm512_set1_pd(0.5),
                               _mm512_set1_pd(255.0)};
    }

    TARGET __m512d pictureTones(__m512d c) const
    {
        if (F == ToneFamily::Dimming) return _mm512_mul_pd(c, keep);
        return _mm512_min_pd(_mm512_add_pd(_mm512_mul_pd(c, point5), lift), full);
    }

    TARGET __m512d scanTones(__m512d c, __m512d p) const
    {
        if (F == ToneFamily::Dimming) return _mm512_add_pd(_mm512_mul_pd(c, keep), _mm512_mul_pd(p, half));
        return _mm512_min_pd(full, _mm512_add_pd(pictureTones(c), _mm512_mul_pd(p, underWeight)));
    }

    // The stored bytes of eight scan-line components over eight under them: truncated
    // toward zero, the low eight bits kept (a value outside 32 bits converts to
    // 0x80000000, low byte 0, as storeByte's).
    TARGET __m256i eight(__m256i scan, __m256i under) const
    {
        const __m512d p = pictureTones(_mm512_cvtepi32_pd(under));
        return _mm512_cvttpd_epi32(scanTones(_mm512_cvtepi32_pd(scan), p));
    }

    TARGET __m128i sixteen(__m128i scan, __m128i under) const
    {
        const __m512i c = _mm512_cvtepu8_epi32(scan);
        const __m512i u = _mm512_cvtepu8_epi32(under);
        const __m256i low = eight(_mm512_castsi512_si256(c), _mm512_castsi512_si256(u));
        const __m256i high = eight(_mm512_extracti64x4_epi64(c, 1), _mm512_extracti64x4_epi64(u, 1));
        return _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1));
    }

    std::uint8_t one(std::uint8_t scan, std::uint8_t under) const
    {
        return storeByte(scanTone(F, factors, scan, pictureTone(F, factors, under)));
    }
};

// The scan-line tones of the first P * 16 bytes of two sets of component bytes, sixteen
// at a time by tones.sixteen.
template <int P, typename Tones>
TARGET inline __m512i tonesOfGroup(__m512i scan, __m512i under, const Tones& tones)
{
    __m512i out = _mm512_castsi128_si512(tones.sixteen(_mm512_castsi512_si128(scan), _mm512_castsi512_si128(under)));
    out = _mm512_inserti32x4(out, tones.sixteen(_mm512_extracti32x4_epi32(scan, 1), _mm512_extracti32x4_epi32(under, 1)), 1);
    out = _mm512_inserti32x4(out, tones.sixteen(_mm512_extracti32x4_epi32(scan, 2), _mm512_extracti32x4_epi32(under, 2)), 2);
    if constexpr (P == kOpaquePixelBytes) {
        out = _mm512_inserti32x4(out, tones.sixteen(_mm512_extracti32x4_epi32(scan, 3), _mm512_extracti32x4_epi32(under, 3)), 3);
    }
    return out;
}

// The fine two-byte form (collapse/scan_tone_integers.h) on a whole group: sixteen pairs
// of bytes at a time as 32-bit lanes (one byte permute lays the scan-line byte in the low
// and the byte under it in the high 16 bits), the value in three 15-bit halves, and the
// whole parts back into the group's layout by two more permutes. A component whose value
// lies near a whole number is evaluated by the rule; where more than a few of a group's
// do, the whole group is, by the rule's doubles.
// Where each byte of sixteen pairs comes from (pairIndex: scan-line bytes 0..63 and the
// bytes under them 64..127, the other two bytes of each lane zero) and where each whole
// part goes back (bytes: lane i of two vectors of lanes, low byte); the lanes of colour
// components in a group of pixels of 3 and 4 bytes.
struct PairLayout {
    alignas(64) std::uint8_t index[4][64];
    alignas(64) std::uint8_t bytes[64];
    std::uint64_t componentLanes[2];

    constexpr PairLayout() : index(), bytes(), componentLanes()
    {
        for (int q = 0; q < 4; ++q) {
            for (int i = 0; i < 16; ++i) {
                index[q][4 * i] = static_cast<std::uint8_t>(16 * q + i);
                index[q][4 * i + 2] = static_cast<std::uint8_t>(64 + 16 * q + i);
            }
        }
        for (int b = 0; b < 64; ++b) bytes[b] = static_cast<std::uint8_t>(b % 32 < 16 ? 4 * (b % 16) : 64 + 4 * (b % 16));
        for (int p = 0; p < 2; ++p) {
            const int pixelBytes = kPackedPixelBytes + p;
            for (int j = 0; j < pixelBytes * kGroup; ++j) {
                if (j % pixelBytes < 3) componentLanes[p] |= std::uint64_t{1} << j;
            }
        }
    }
};
constexpr PairLayout kPairLayout{};

template <int P, ToneFamily F>
struct FineFormVectors {
    __m512i scales[3];   // per half, lowest first
    __m512i offsets[3];
    __m512i pairIndex[4];
    __m512i byteIndex;
    __m512i half;
    __m512i saturated;
    __m512i fractionBits;
    __m512i unit;
    __mmask64 componentLanes;  // lanes of colour components (not a fourth, opaque byte)
    __mmask64 evenBytes;       // the bytes of each lane's two 16-bit halves that hold a byte
    bool zeroPairExact;        // a pair of zero bytes takes the form's byte as it stands
    FineScanToneIntegers form;
    ToneRuleVectors<F> rule;

    static constexpr int kQuarters = P;  // sixteen components each: 3 or 4 per group
    static constexpr int kFewNear = 4;

    TARGET static FineFormVectors make(const FineScanToneIntegers& form, const ToneFactors& f)
    {
        FineFormVectors v;
        constexpr std::int64_t mask = (1 << kScanToneHalfBits) - 1;
        for (int k = 0; k < 3; ++k) {
            const int shift = k * kScanToneHalfBits;
            const auto scan = static_cast<std::uint32_t>(form.scale >> shift & mask);
            const auto under = static_cast<std::uint32_t>(form.underScale >> shift & mask);
            v.scales[k] = _mm512_set1_epi32(static_cast<std::int32_t>(under << 16 | scan));
            const std::int64_t offsetPart = k < 2 ? form.offset >> shift & mask : form.offset >> shift;
            v.offsets[k] = _mm512_set1_epi32(static_cast<std::int32_t>(offsetPart));
        }
        for (int q = 0; q < 4; ++q) v.pairIndex[q] = load64(kPairLayout.index[q]);
        v.byteIndex = load64(kPairLayout.bytes);
        v.half = _mm512_set1_epi32(static_cast<std::int32_t>(mask));
        v.saturated = _mm512_set1_epi32(255);
        v.fractionBits = _mm512_set1_epi32((1 << (kFineScanToneShift - kScanToneHalfBits)) - 2);
        v.unit = _mm512_set1_epi32(1);
        v.componentLanes = kPairLayout.componentLanes[P - kPackedPixelBytes];
        // Formed by an instruction, not as a constant, which a 32-bit build would write
        // to memory as two halves and read back whole on every step.
        v.evenBytes = _mm512_movepi8_mask(_mm512_set1_epi16(0x0080));
        v.zeroPairExact = fineScanByte(fineScanValue(form, 0, 0)) == ToneRuleVectors<F>::make(f).one(0, 0);
        v.form = form;
        v.rule = ToneRuleVectors<F>::make(f);
        return v;
    }

    TARGET __m512i pairs(__m512i scan, __m512i under, int q) const
    {
        return _mm512_maskz_permutex2var_epi8(evenBytes, scan, pairIndex[q], under);
    }

    // Sixteen components' whole parts (saturated, in 32-bit lanes) and the mask of those
    // that lie near a whole number.
    TARGET __m512i quarter(__m512i scan, __m512i under, int q, __mmask16& near) const
    {
        const __m512i pair = pairs(scan, under, q);
        __m512i m[3];
        for (int k = 0; k < 3; ++k) {
            m[k] = _mm512_madd_epi16(pair, scales[k]);
            if (F == ToneFamily::Whitening) m[k] = _mm512_add_epi32(m[k], offsets[k]);
        }
        const __m512i t1 = _mm512_add_epi32(m[1], _mm512_srli_epi32(m[0], kScanToneHalfBits));
        const __m512i t2 = _mm512_add_epi32(m[2], _mm512_srli_epi32(t1, kScanToneHalfBits));
        // The fraction's top 30 bits: t2's low 15 above t1's; near where they are all 0 or
        // all 1, that is where one more makes them 0 or 1.
        const __m512i top = _mm512_ternarylogic_epi32(_mm512_slli_epi32(t2, kScanToneHalfBits), t1, half, 0xF8);
        near = _mm512_testn_epi32_mask(_mm512_add_epi32(top, unit), fractionBits);
        return _mm512_min_epu32(_mm512_srli_epi32(t2, kFineScanToneShift - 2 * kScanToneHalfBits), saturated);
    }

    TARGET __m512i group(__m512i scan, __m512i under) const
    {
        __mmask16 near[4] = {0, 0, 0, 0};
        const __m512i w0 = quarter(scan, under, 0, near[0]);
        const __m512i w1 = quarter(scan, under, 1, near[1]);
        const __m512i w2 = quarter(scan, under, 2, near[2]);
        const __m512i w3 = kQuarters == 4 ? quarter(scan, under, 3, near[3]) : _mm512_setzero_si512();
        const __m512i low = _mm512_permutex2var_epi8(w0, byteIndex, w1);
        const __m512i high = _mm512_permutex2var_epi8(w2, byteIndex, w3);
        const __m512i bytes = _mm512_inserti64x4(low, _mm512_castsi512_si256(high), 1);
        if (_mm512_kortestz(_mm512_kor(near[0], near[1]), _mm512_kor(near[2], near[3]))) return bytes;
        return withNearOnes(scan, under, bytes, near);
    }

    // The group's bytes with its components near whole numbers given by the rule: one at
    // a time, or all by the rule's doubles where there are many. Pairs of zero bytes
    // (black on black) keep the form's byte where that is the rule's.
    TARGET __m512i withNearOnes(__m512i scan, __m512i under, __m512i bytes, const __mmask16* near) const
    {
        std::uint64_t nearLanes = 0;
        for (int q = 0; q < kQuarters; ++q) {
            __mmask16 lanes = near[q];
            if (zeroPairExact) {
                const __m512i pair = pairs(scan, under, q);
                lanes &= _mm512_test_epi32_mask(pair, pair);
            }
            nearLanes |= std::uint64_t{lanes} << (16 * q);
        }
        nearLanes &= componentLanes;
        if (nearLanes == 0) return bytes;
        if (__builtin_popcountll(nearLanes) > kFewNear) return tonesOfGroup<P>(scan, under, rule);
        alignas(64) std::uint8_t c[64];
        alignas(64) std::uint8_t u[64];
        alignas(64) std::uint8_t out[64];
        _mm512_store_si512(c, scan);
        _mm512_store_si512(u, under);
        _mm512_store_si512(out, bytes);
        for (std::uint64_t rest = nearLanes; rest != 0; rest &= rest - 1) {
            const int j = __builtin_ctzll(rest);
            out[j] = rule.one(c[j], u[j]);
        }
        return _mm512_load_si512(out);
    }

    std::uint8_t one(std::uint8_t scan, std::uint8_t under) const
    {
        const std::int64_t value = fineScanValue(form, scan, under);
        return fineScanNearWhole(value) ? rule.one(scan, under) : fineScanByte(value);
    }
};

// The tones of a whole group: sixteen components at a time, or by the fine form's own
// group step.
template <int P, typename Tones>
TARGET inline __m512i groupTones(__m512i scan, __m512i under, const Tones& tones)
{
    return tonesOfGroup<P>(scan, under, tones);
}

template <int P, int Q, ToneFamily F>
TARGET inline __m512i groupTones(__m512i scan, __m512i under, const FineFormVectors<Q, F>& tones)
{
    return tones.group(scan, under);
}

// Scan-line pixels over picture samples, toned by tones (sixteen components at a time,
// or one).
template <int P, typename Tones>
TARGET void scanOverRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                        const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                        std::int32_t rowBytes, const Tones& tones)
{
    const Picker<P> picker = Picker<P>::make();
    const PixelStore<P> writer = PixelStore<P>::make();
    for (std::int32_t i = 0; i < count; i += kGroup, out += kGroup * P) {
        const int n = count - i < kGroup ? count - i : kGroup;
        __m512i scan;
        __m512i under;
        if (picker.pick(scanRow, scanOffsets + i, n, rowBytes, scan) &&
            picker.pick(picRow, picOffsets + i, n, rowBytes, under)) {
            writer.store(out, groupTones<P>(scan, under, tones), n);
            continue;
        }
        std::uint8_t* o = out;
        for (int j = 0; j < n; ++j, o += P) {
            const std::uint8_t* c = scanRow + scanOffsets[i + j];
            const std::uint8_t* u = picRow + picOffsets[i + j];
            for (int k = 0; k < 3; ++k) o[k] = tones.one(c[k], u[k]);
            if constexpr (P == kOpaquePixelBytes) o[3] = kOpaqueByte;
        }
    }
}

template <int P, ToneFamily F>
TARGET void integerScanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                           const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                           std::int32_t rowBytes, const ScanToneIntegers& form, const ToneFactors& f)
{
    scanOverRun<P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, ScanFormVectors<F>::make(form, f));
}

template <int P, ToneFamily F>
TARGET void ruleScanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                        const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                        std::int32_t rowBytes, const ToneFactors& f)
{
    scanOverRun<P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, ToneRuleVectors<F>::make(f));
}

template <int P, ToneFamily F>
TARGET void fineScanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                        const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                        std::int32_t rowBytes, const FineScanToneIntegers& form, const ToneFactors& f)
{
    scanOverRun<P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, FineFormVectors<P, F>::make(form, f));
}

template <int P>
void pictureRunOf(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                  std::int32_t rowBytes, const RunTones& tones)
{
    tableRun<P>(out, row, offsets, count, rowBytes, tones.pictureTable->byte);
}

template <int P>
void scanRunOf(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
               const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t rowBytes,
               const RunTones& tones)
{
    const bool dimming = tones.family == ToneFamily::Dimming;
    const ScanToneIntegers& form = tones.scanIntegers;
    if (picRow == nullptr) {
        tableRun<P>(out, scanRow, scanOffsets, count, rowBytes, tones.scanAloneTable->byte);
    } else if (form.mostlyOffWhole && dimming) {
        integerScanRun<P, ToneFamily::Dimming>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, form,
                                               tones.factors);
    } else if (form.mostlyOffWhole) {
        integerScanRun<P, ToneFamily::Whitening>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, form,
                                                 tones.factors);
    } else if (form.fine.close && dimming) {
        fineScanRun<P, ToneFamily::Dimming>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, form.fine,
                                            tones.factors);
    } else if (form.fine.close) {
        fineScanRun<P, ToneFamily::Whitening>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, form.fine,
                                              tones.factors);
    } else if (dimming) {
        ruleScanRun<P, ToneFamily::Dimming>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones.factors);
    } else {
        ruleScanRun<P, ToneFamily::Whitening>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes,
                                              tones.factors);
    }
}

#undef TARGET

}  // namespace

void pictureRunAvx512(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                      std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        pictureRunOf<kOpaquePixelBytes>(out, row, offsets, count, rowBytes, tones);
    } else {
        pictureRunOf<kPackedPixelBytes>(out, row, offsets, count, rowBytes, tones);
    }
}

void scanRunAvx512(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                   std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        scanRunOf<kOpaquePixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones);
    } else {
        scanRunOf<kPackedPixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones);
    }
}

}  // namespace tubeoff
