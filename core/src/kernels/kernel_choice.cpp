// The one place that decides which kernel forms run: the plain set everywhere, and the
// processor's own forms where this build has them.
#include "kernels/kernel_set.h"

#if TUBEOFF_X86_KERNELS
#include "x86/x86_kernels.h"
#endif

namespace tubeoff {

KernelSetList runnableKernelSets()
{
    KernelSetList list{{}, 0};
    list.add(plainKernels());
#if TUBEOFF_X86_KERNELS
    addX86KernelSets(list);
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
