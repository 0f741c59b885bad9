// The x86 kernel sets and the processor features they need. The compiler's runtime
// feature tests also check that the operating system saves the 256-bit registers.
// Where x86 has no form of its own, a set takes the plain one.
#include "kernels/kernels_plain.h"
#include "kernels/kernels_x86.h"

namespace tubeoff {

void addX86KernelSets(KernelSetList& list)
{
    static constexpr KernelSet kSse2{"sse2",          sampleOffsetsSse2, multiplyBytesSse2,    multiplyOpaquePixelsSse2,
                                     pictureRunPlain, scanRunPlain,      findScanToneIntegers, true,
                                     false};
    static constexpr KernelSet kAvx{"avx",           sampleOffsetsAvx, multiplyBytesSse2,    multiplyOpaquePixelsSse2,
                                    pictureRunPlain, scanRunPlain,     findScanToneIntegers, true,
                                    false};
    static constexpr KernelSet kAvx2{"avx2",         sampleOffsetsAvx, multiplyBytesSse2,    multiplyOpaquePixelsAvx2,
                                     pictureRunAvx2, scanRunAvx2,      findScanToneIntegers, false,
                                     false};
    static constexpr KernelSet kAvx512{"avx512",         sampleOffsetsAvx512, multiplyBytesAvx512,
                                       multiplyOpaquePixelsAvx512, pictureRunAvx512, scanRunAvx512,
                                       findScanToneIntegersAvx512, false, true};
    __builtin_cpu_init();
    list.add(kSse2);
    if (!__builtin_cpu_supports("avx")) return;
    list.add(kAvx);
    if (!__builtin_cpu_supports("avx2")) return;
    list.add(kAvx2);
    // The byte permutes of the pixel runs need VBMI beside the foundation, byte and word,
    // double and quadword, and shorter-vector parts.
    if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
          __builtin_cpu_supports("avx512vbmi"))) {
        return;
    }
    list.add(kAvx512);
}

}  // namespace tubeoff
