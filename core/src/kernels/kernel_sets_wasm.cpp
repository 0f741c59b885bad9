// The WebAssembly SIMD kernel set. A module built with SIMD instructions only loads in a
// browser that runs them, so the set needs no test at run time.
#include "kernels/kernels_wasm.h"

namespace tubeoff {

void addWasmKernelSets(KernelSetList& list)
{
    static constexpr KernelSet kSimd128{"simd128", sampleOffsetsSimd128, multiplyBytesSimd128,
                                        multiplyOpaquePixelsSimd128, pictureRunSimd128, scanRunSimd128,
                                        findScanToneIntegers, true, false};
    list.add(kSimd128);
}

}  // namespace tubeoff
