// Sample columns two per instruction, four per loop. Vector subtraction, division and
// multiplication round exactly as the scalar ones do, and the saturating truncation
// equals the scalar one for the columns the caller passes (0..last), so the offsets are
// the ones the per-pixel formula gives.
#include "tubeoff/work_area.h"
#include "kernels/kernels_wasm.h"

namespace tubeoff {

namespace {
template <std::int32_t PixelBytes>
void offsets(double origin, double span, double last, std::int32_t first, std::int32_t count, std::int32_t* out)
{
    const v128_t o = wasm_f64x2_splat(origin);
    const v128_t d = wasm_f64x2_splat(span);
    const v128_t l = wasm_f64x2_splat(last);
    const v128_t step = wasm_f64x2_splat(4.0);
    const v128_t bytes = wasm_i32x4_splat(PixelBytes);
    const double x0 = first;
    v128_t xa = wasm_f64x2_make(x0, x0 + 1.0);
    v128_t xb = wasm_f64x2_make(x0 + 2.0, x0 + 3.0);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t ca = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_mul(wasm_f64x2_div(wasm_f64x2_sub(xa, o), d), l));
        const v128_t cb = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_mul(wasm_f64x2_div(wasm_f64x2_sub(xb, o), d), l));
        wasm_v128_store(out + i, wasm_i32x4_mul(wasm_i64x2_shuffle(ca, cb, 0, 2), bytes));
        xa = wasm_f64x2_add(xa, step);
        xb = wasm_f64x2_add(xb, step);
    }
    for (; i < count; ++i) out[i] = PixelBytes * static_cast<std::int32_t>(((x0 + i) - origin) / span * last);
}
}  // namespace

void sampleOffsetsSimd128(double origin, double span, double last, std::int32_t first, std::int32_t count,
                          std::int32_t pixelBytes, std::int32_t* out)
{
    if (pixelBytes == kOpaquePixelBytes) {
        offsets<kOpaquePixelBytes>(origin, span, last, first, count, out);
    } else {
        offsets<kPackedPixelBytes>(origin, span, last, first, count, out);
    }
}

}  // namespace tubeoff
