#pragma once
// The WebAssembly SIMD forms of the processor kernels (128-bit vectors; the wasm build
// compiles everything with -msimd128). Each gives the bytes of its plain twin
// (kernels_plain.h); kernels/kernel_choice.cpp adds the set to the runnable ones.
#include <wasm_simd128.h>

#include "kernels/kernel_set.h"

namespace tubeoff {

// Two sample columns per instruction.
void sampleOffsetsSimd128(double origin, double span, double last, std::int32_t first, std::int32_t count,
                          std::int32_t pixelBytes, std::int32_t* out);
// Sixteen bytes per multiply, on rows of bytes and on four-byte pixels.
void multiplyBytesSimd128(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m);
void multiplyOpaquePixelsSimd128(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                 const ByteMultiplier& m);
// The pixel runs four pixels at a time; they look the scan-line tones up in the frame's
// table (the set's looksUpTones).
void pictureRunSimd128(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
void scanRunSimd128(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                    const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                    std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);

// A vector constant the compiler cannot see through, for loops to hold in a register:
// the engine builds each constant from immediates where it is used, several
// instructions each time, so loops form theirs once before they start.
inline v128_t heldConstant(v128_t value)
{
    volatile v128_t held = value;
    return held;
}

// The byte multiplier's constants in every 16-bit lane, formed once per call. The
// multiplier's c * low >> 16 is taken as (c * (low >> 8) + (c * (low & 255) >> 8)) >> 8,
// which equals it for bytes c and keeps every product within 16 bits.
struct MultiplierLanes {
    v128_t high;
    v128_t lowHigh;  // low >> 8
    v128_t lowLow;   // low & 255
    v128_t threshold;  // biased by 128, for a signed comparison
    v128_t bias;       // 128 in every byte
};

inline MultiplierLanes multiplierLanes(const ByteMultiplier& m)
{
    return MultiplierLanes{wasm_i16x8_splat(static_cast<std::int16_t>(m.high)),
                           wasm_i16x8_splat(static_cast<std::int16_t>(m.low >> 8)),
                           wasm_i16x8_splat(static_cast<std::int16_t>(m.low & 0xFF)),
                           wasm_i8x16_splat(static_cast<std::int8_t>(m.threshold ^ 0x80)),
                           heldConstant(wasm_i8x16_splat(static_cast<std::int8_t>(0x80)))};
}

// multipliedByte of eight bytes held in 16-bit lanes, as 16-bit values (up to 525; the
// caller's narrowing to bytes saturates at 255).
inline v128_t multipliedLanes(v128_t c, const MultiplierLanes& m)
{
    const v128_t lowPart =
        wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(c, m.lowHigh), wasm_u16x8_shr(wasm_i16x8_mul(c, m.lowLow), 8)), 8);
    return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(c, m.high), lowPart), 4);
}

// multipliedByte of sixteen bytes; bytes above the threshold become 255.
inline v128_t multipliedSixteen(v128_t c, const MultiplierLanes& m)
{
    const v128_t values = wasm_u8x16_narrow_i16x8(multipliedLanes(wasm_u16x8_extend_low_u8x16(c), m),
                                                  multipliedLanes(wasm_u16x8_extend_high_u8x16(c), m));
    // c > threshold as bytes without sign is the same comparison of both biased by 128
    // with sign, which the processor has as one instruction.
    return wasm_v128_or(values, wasm_i8x16_gt(wasm_v128_xor(c, m.bias), m.threshold));
}

// Appends the WebAssembly SIMD set.
void addWasmKernelSets(KernelSetList& list);

}  // namespace tubeoff
