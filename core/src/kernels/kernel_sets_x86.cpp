// The x86 kernel sets and the processor features they need. The compiler's runtime
// feature tests also check that the operating system saves the 256-bit registers.
// Where x86 has no form of its own, a set takes the plain one.
#include "kernels/kernels_plain.h"
#include "kernels/kernels_x86.h"

namespace tubeoff {

void addX86KernelSets(KernelSetList& list)
{
    static constexpr KernelSet kSse2{"sse2",          sampleOffsetsSse2, multiplyBytesSse2, multiplyOpaquePixelsSse2,
                                     pictureRunPlain, scanRunPlain,      true};
    static constexpr KernelSet kAvx{"avx",           sampleOffsetsAvx, multiplyBytesSse2, multiplyOpaquePixelsSse2,
                                    pictureRunPlain, scanRunPlain,     true};
    static constexpr KernelSet kAvx2{"avx2",         sampleOffsetsAvx, multiplyBytesSse2, multiplyOpaquePixelsAvx2,
                                     pictureRunAvx2, scanRunAvx2,      false};
    __builtin_cpu_init();
    list.add(kSse2);
    if (!__builtin_cpu_supports("avx")) return;
    list.add(kAvx);
    if (!__builtin_cpu_supports("avx2")) return;
    list.add(kAvx2);
}

}  // namespace tubeoff
