// The byte multiplier sixteen bytes at a time, with the multiplier's constants held in
// vectors for the whole call.
#include "tubeoff/work_area.h"
#include "kernels/kernels_wasm.h"

namespace tubeoff {

void multiplyBytesSimd128(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m)
{
    if (count < 16) {
        for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
        return;
    }
    const MultiplierLanes lanes = multiplierLanes(m);
    // The last bytes as one more block that overlaps the previous one: those bytes are
    // written again with the same values.
    for (std::size_t i = 0; i < count; i += 16) {
        const std::size_t at = i + 16 <= count ? i : count - 16;
        wasm_v128_store(out + at, multipliedSixteen(wasm_v128_load(in + at), lanes));
    }
}

void multiplyOpaquePixelsSimd128(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                 const ByteMultiplier& m)
{
    if (pixels < 4) {
        for (std::size_t i = 0; i < 4 * pixels; i += 4) {
            for (int k = 0; k < 3; ++k) out[i + k] = multipliedByte(m, in[i + k]);
            out[i + 3] = kOpaqueByte;
        }
        return;
    }
    const MultiplierLanes lanes = multiplierLanes(m);
    const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));  // byte 3 of each pixel
    const std::size_t bytes = 4 * pixels;
    // The last pixels as one more block of four that overlaps the previous one.
    for (std::size_t i = 0; i < bytes; i += 16) {
        const std::size_t at = i + 16 <= bytes ? i : bytes - 16;
        wasm_v128_store(out + at, wasm_v128_or(multipliedSixteen(wasm_v128_load(in + at), lanes), opaque));
    }
}

}  // namespace tubeoff
