// The one place that decides which kernel forms run: the plain set everywhere, and the
// processor's own forms where this build has them.
#include "kernels/kernel_set.h"
#include "kernels/kernels_plain.h"

#if TUBEOFF_X86_KERNELS
#include "kernels/kernels_x86.h"
#endif
#if TUBEOFF_WASM_KERNELS
#include "kernels/kernels_wasm.h"
#endif

namespace tubeoff {

const KernelSet& plainKernels()
{
    static constexpr KernelSet kPlain{"plain",       sampleOffsetsPlain, multiplyBytesPlain, multiplyOpaquePixelsPlain,
                                      pictureRunPlain, scanRunPlain,     findScanToneIntegers, true, false};
    return kPlain;
}

KernelSetList runnableKernelSets()
{
    KernelSetList list{{}, 0};
    list.add(plainKernels());
#if TUBEOFF_X86_KERNELS
    addX86KernelSets(list);
#endif
#if TUBEOFF_WASM_KERNELS
    addWasmKernelSets(list);
#endif
    return list;
}

const KernelSet& chosenKernels()
{
    static const KernelSet* const chosen = [] {
        const KernelSetList list = runnableKernelSets();
        return list.sets[list.count - 1];
    }();
    return *chosen;
}

}  // namespace tubeoff
