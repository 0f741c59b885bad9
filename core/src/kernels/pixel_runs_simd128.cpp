// The pixel loops with 128-bit vectors, four pixels at a time. The picture layer alone,
// and the scan-line layer over no picture (whose tone is the picture tone), take the
// picture tone's integer form where one reproduces its table
// (collapse/picture_tone_integers.h), on all twelve colour bytes of four pixels at once;
// the scan-line layer over a picture looks its tones up in the frame's table, with the
// samples gathered and paired into table indices by vector instructions. Without an
// integer form the runs look their tones up as the plain form does. (In the browser the
// table lookups beat the tone rules evaluated in two-lane doubles.)
#include <utility>

#include "kernels/kernels_plain.h"
#include "kernels/kernels_wasm.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {

constexpr int kZero = 16;  // a shuffle selector of a byte of the zero vector

// The colour bytes of four pixels in bytes 0..11 (the top four 0), from four pixels of
// three bytes each, pixel i from row + offsets[i], copied one by one.
inline v128_t gatherFourApart(const std::uint8_t* row, const std::int32_t* offsets)
{
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* c = row + offsets[i];
        words[i] = c[0] | c[1] << 8 | c[2] << 16;
    }
    return wasm_i8x16_shuffle(wasm_i32x4_make(words[0], words[1], words[2], words[3]), wasm_i64x2_const(0, 0), 0, 1,
                              2, 4, 5, 6, 8, 9, 10, 12, 13, 14, kZero, kZero, kZero, kZero);
}

// The constants of gatherFour, formed once per run: the engine builds a vector constant
// from immediates at every use, several instructions each, so the loops hold theirs.
struct GatherLanes {
    v128_t widest;      // the largest spacing two loads serve, 13 bytes
    v128_t spreadRel;   // each pixel's rel over its three bytes
    v128_t component;   // 0, 1, 2 for each pixel's bytes; 16 (nothing) for the top four
    v128_t firstPair;   // what keeps the second load's pixels out of the first load's bytes
    v128_t secondPair;  // and the first load's out of the second's
};

inline GatherLanes gatherLanes()
{
    return GatherLanes{heldConstant(wasm_i32x4_splat(13)),
                       heldConstant(wasm_i8x16_const(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1)),
                       heldConstant(wasm_i8x16_const(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 16, 16, 16, 16)),
                       heldConstant(wasm_i8x16_const(0, 0, 0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 0, 0, 0, 0)),
                       heldConstant(wasm_i8x16_const(16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))};
}

// The same from two 16-byte loads where the third pixel's load ends within the row
// (withinRow): offsets rise with x, so pixels 0 and 1 come from the 16 bytes at the
// first one's offset and pixels 2 and 3 from the 16 bytes at the third one's, which
// serves any spacing up to four pixels; samples farther apart are copied one by one.
inline v128_t gatherFour(const std::uint8_t* row, const std::int32_t* offsets, bool withinRow, const GatherLanes& g)
{
    const v128_t at = wasm_v128_load(offsets);
    const v128_t rel = wasm_i32x4_sub(at, wasm_i32x4_shuffle(at, at, 0, 0, 2, 2));
    if (!withinRow || wasm_v128_any_true(wasm_i32x4_gt(rel, g.widest))) return gatherFourApart(row, offsets);
    // Byte k of pixel i lies rel[i] + k into its load: each pixel's rel spread over its
    // three bytes, plus 0, 1, 2; selectors of 16 and above give 0, which leaves each
    // load's bytes to its own pair.
    const v128_t select = wasm_i8x16_add(wasm_i8x16_swizzle(rel, g.spreadRel), g.component);
    return wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(row + offsets[0]), wasm_v128_or(select, g.firstPair)),
                        wasm_i8x16_swizzle(wasm_v128_load(row + offsets[2]), wasm_v128_or(select, g.secondPair)));
}

// How runs of each pixel size load four pixels as their twelve colour bytes, and store
// twelve bytes, or single components, as four pixels; an object of the form holds its
// constants for one run. within(offsets, count, rowBytes) is where the run's groups of
// four stop reading with whole-vector loads inside the row.
template <int PixelBytes>
struct PixelForm;

template <>
struct PixelForm<3> {
    GatherLanes lanes = gatherLanes();

    static std::int32_t within(const std::int32_t* offsets, std::int32_t count, std::int32_t rowBytes)
    {
        // Offsets rise, so only the last groups' loads can reach past the row's end.
        std::int32_t end = count & ~3;
        while (end > 0 && offsets[end - 2] > rowBytes - 16) end -= 4;
        return end;
    }
    v128_t four(const std::uint8_t* row, const std::int32_t* offsets, bool withinRow) const
    {
        return gatherFour(row, offsets, withinRow, lanes);
    }
    static void store(std::uint8_t* out, v128_t bytes)
    {
        wasm_v128_store64_lane(out, bytes, 0);
        wasm_v128_store32_lane(out + 8, bytes, 2);
    }
    static void finishFour(std::uint8_t*) {}
};

template <>
struct PixelForm<4> {
    static std::int32_t within(const std::int32_t*, std::int32_t count, std::int32_t) { return count; }
    v128_t four(const std::uint8_t* row, const std::int32_t* offsets, bool) const
    {
        v128_t pixels = wasm_v128_load32_zero(row + offsets[0]);
        pixels = wasm_v128_load32_lane(row + offsets[1], pixels, 1);
        pixels = wasm_v128_load32_lane(row + offsets[2], pixels, 2);
        pixels = wasm_v128_load32_lane(row + offsets[3], pixels, 3);
        return wasm_i8x16_shuffle(pixels, wasm_i64x2_const(0, 0), 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, kZero, kZero,
                                  kZero, kZero);
    }
    static void store(std::uint8_t* out, v128_t bytes)
    {
        const v128_t spread = wasm_i8x16_shuffle(bytes, wasm_i64x2_const(0, 0), 0, 1, 2, kZero, 3, 4, 5, kZero, 6, 7,
                                                 8, kZero, 9, 10, 11, kZero);
        wasm_v128_store(out, wasm_v128_or(spread, wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u))));
    }
    static void finishFour(std::uint8_t* out)
    {
        for (int i = 3; i < 16; i += 4) out[i] = kOpaqueByte;
    }
};

// The twelve table indices of four pixels, held in memory for scalar loads: component k
// of the run's four pixels goes to byte k / 3 * P + k % 3.
template <int P, typename Index, int... K>
inline void lookUp(std::uint8_t* out, const std::uint8_t* table, const Index* index, std::integer_sequence<int, K...>)
{
    ((out[K / 3 * P + K % 3] = table[index[K]]), ...);
}

// The picture tone's integer form on the twelve colour bytes of four pixels: the byte
// multiplier (no byte lies above its threshold, 255), or (c + offset) >> 1 saturated at
// 255, as integerPictureByte gives them.
template <ToneFamily F>
struct IntegerTone;

template <>
struct IntegerTone<ToneFamily::Dimming> {
    MultiplierLanes lanes;
    explicit IntegerTone(const PictureToneIntegers& form) : lanes(multiplierLanes(form.multiplier)) {}
    // The picture tone's multiplier has no byte above its threshold: the products alone.
    v128_t operator()(v128_t c) const
    {
        return wasm_u8x16_narrow_i16x8(multipliedLanes(wasm_u16x8_extend_low_u8x16(c), lanes),
                                       multipliedLanes(wasm_u16x8_extend_high_u8x16(c), lanes));
    }
};

template <>
struct IntegerTone<ToneFamily::Whitening> {
    v128_t offset;
    explicit IntegerTone(const PictureToneIntegers& form)
        : offset(wasm_i16x8_splat(static_cast<std::int16_t>(form.offset)))
    {
    }
    v128_t operator()(v128_t c) const
    {
        return wasm_u8x16_narrow_i16x8(wasm_u16x8_shr(wasm_i16x8_add(wasm_u16x8_extend_low_u8x16(c), offset), 1),
                                       wasm_u16x8_shr(wasm_i16x8_add(wasm_u16x8_extend_high_u8x16(c), offset), 1));
    }
};

template <ToneFamily F, int P>
void integerPictureRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, const PictureToneIntegers& form)
{
    using Form = PixelForm<P>;
    const Form pixels;
    const IntegerTone<F> tone(form);
    const std::int32_t within = Form::within(offsets, count, rowBytes);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * P) Form::store(out, tone(pixels.four(row, offsets + i, i < within)));
    for (; i < count; ++i, out += P) {
        for (int k = 0; k < 3; ++k) out[k] = integerPictureByte(form, row[offsets[i] + k]);
        if (P == kOpaquePixelBytes) out[3] = kOpaqueByte;
    }
}

// Scan-line pixels over the picture samples (Over), whose table index is
// under * 256 + scan: the two gathers' bytes interleaved, or over none.
template <bool Over, int P>
void scanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
             const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t rowBytes,
             const RunTones& tones)
{
    using Form = PixelForm<P>;
    const Form pixels;
    const ScanToneTable& tone = *tones.scanTable;
    const std::uint8_t* alone = tone.row(kNoPicture);
    const std::int32_t scanWithin = Form::within(scanOffsets, count, rowBytes);
    const std::int32_t picWithin = Over ? Form::within(picOffsets, count, rowBytes) : 0;
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * P) {
        const v128_t c = pixels.four(scanRow, scanOffsets + i, i < scanWithin);
        if (Over) {
            const v128_t p = pixels.four(picRow, picOffsets + i, i < picWithin);
            alignas(16) std::uint16_t index[16];
            wasm_v128_store(index, wasm_i8x16_shuffle(c, p, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
            wasm_v128_store(index + 8, wasm_i8x16_shuffle(c, p, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
            lookUp<P>(out, tone.byte, index, std::make_integer_sequence<int, 12>());
        } else {
            alignas(16) std::uint8_t index[16];
            wasm_v128_store(index, c);
            lookUp<P>(out, alone, index, std::make_integer_sequence<int, 12>());
        }
        Form::finishFour(out);
    }
    if (i < count) {
        scanRunPlain(out, scanRow, scanOffsets + i, picRow, Over ? picOffsets + i : nullptr, count - i, rowBytes, P,
                     tones);
    }
}

// The picture tone's integer form over a run, where the frame has one; false where not.
template <int P>
bool integerToneRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                    std::int32_t rowBytes, const RunTones& tones)
{
    const PictureToneIntegers& integers = tones.pictureIntegers;
    if (!integers.exact || integers.family != tones.family) return false;
    if (integers.family == ToneFamily::Dimming) {
        integerPictureRun<ToneFamily::Dimming, P>(out, row, offsets, count, rowBytes, integers);
    } else {
        integerPictureRun<ToneFamily::Whitening, P>(out, row, offsets, count, rowBytes, integers);
    }
    return true;
}

template <int P>
void pictureRunOf(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                  std::int32_t rowBytes, const RunTones& tones)
{
    if (!integerToneRun<P>(out, row, offsets, count, rowBytes, tones)) {
        pictureRunPlain(out, row, offsets, count, rowBytes, P, tones);
    }
}

template <int P>
void scanRunOf(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
               const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t rowBytes,
               const RunTones& tones)
{
    if (picRow != nullptr) {
        scanRun<true, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones);
        return;
    }
    // Over no picture the scan-line tone is the picture tone in both families (c * keep
    // + 0 * half, and addClamp(c * 0.5, lift) + 0 * underWeight, never above 255), so the
    // picture tone's integer form serves it.
    if (!integerToneRun<P>(out, scanRow, scanOffsets, count, rowBytes, tones)) {
        scanRun<false, P>(out, scanRow, scanOffsets, picRow, picOffsets, count, rowBytes, tones);
    }
}

}  // namespace

void pictureRunSimd128(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        pictureRunOf<kOpaquePixelBytes>(out, row, offsets, count, rowBytes, tones);
    } else {
        pictureRunOf<kPackedPixelBytes>(out, row, offsets, count, rowBytes, tones);
    }
}

void scanRunSimd128(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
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
