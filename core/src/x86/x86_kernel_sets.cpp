// The x86 kernel sets and the processor features they need. The compiler's runtime
// feature tests also check that the operating system saves the 256-bit registers.
#include "x86/x86_kernels.h"

namespace tubeoff {

void addX86KernelSets(KernelSetList& list)
{
    static constexpr KernelSet kSse2{"sse2", sampleOffsetsSse2, multiplyBytesSse2, multiplyOpaquePixelsSse2,
                                     nullptr, nullptr};
    static constexpr KernelSet kAvx{"avx", sampleOffsetsAvx, multiplyBytesSse2, multiplyOpaquePixelsSse2,
                                    nullptr, nullptr};
    static constexpr KernelSet kAvx2{"avx2", sampleOffsetsAvx, multiplyBytesSse2, multiplyOpaquePixelsAvx2,
                                     pictureRunAvx2, scanRunAvx2};
    __builtin_cpu_init();
    list.add(kSse2);
    if (!__builtin_cpu_supports("avx")) return;
    list.add(kAvx);
    if (!__builtin_cpu_supports("avx2")) return;
    list.add(kAvx2);
}

}  // namespace tubeoff
