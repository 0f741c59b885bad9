// The one place that decides which kernel forms run: the plain set everywhere, the
// processor's own forms where this build has them, and the cap a field engineer sets
// with TUBEOFF_KERNELS to bisect a report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    // Static storage, because kernel set lists and the chosen set keep pointers to this object.
    static constexpr KernelSet kPlain{"plain",       sampleOffsetsPlain, multiplyBytesPlain, multiplyOpaquePixelsPlain,
                                      pictureRunPlain, scanRunPlain,     findScanToneIntegers, true, false};
    return kPlain;
}

KernelSetList runnableKernelSets()
{
    KernelSetList list{{}, 0};
    // The plain set goes in first, so the list is never empty and sets[0] can serve as the
    // fallback for any cap.
    list.add(plainKernels());
#if TUBEOFF_X86_KERNELS
    addX86KernelSets(list);
#endif
#if TUBEOFF_WASM_KERNELS
    addWasmKernelSets(list);
#endif
    return list;
}

int kernelSetRank(const char* name)
{
    int rank = 0;
    for (const char* known : kKernelSetNames) {
        if (std::strcmp(known, name) == 0) return rank;
        ++rank;
    }
    return -1;
}

CappedKernels cappedKernels(const KernelSetList& runnable, const char* cap)
{
    const KernelSet* widest = runnable.sets[runnable.count - 1];
    if (cap == nullptr) return {widest, false};
    const int limit = kernelSetRank(cap);
    if (limit < 0) return {widest, false};
    // The plain set has rank 0, so it satisfies every known cap. The sets rise in rank, so the
    // last match is the widest: cap "avx" (rank 2) over plain, sse2, avx and avx2 yields avx. A
    // capped set that does not run here yields the next narrower one.
    const KernelSet* chosen = runnable.sets[0];
    for (const KernelSet* set : runnable) {
        if (kernelSetRank(set->name) <= limit) chosen = set;
    }
    return {chosen, true};
}

const KernelSet& chosenKernels()
{
    // Initialised once, even with concurrent first calls; later changes to the environment
    // variable have no effect. The list is local, but the sets it points to are static.
    static const KernelSet* const chosen = [] {
        const KernelSetList list = runnableKernelSets();
        const char* cap = std::getenv("TUBEOFF_KERNELS");
        // An empty value counts as unset, so it draws no message.
        if (cap == nullptr || *cap == '\0') return list.sets[list.count - 1];
        const CappedKernels capped = cappedKernels(list, cap);
        if (!capped.known) {
            std::string names;
            for (const char* name : kKernelSetNames) names += names.empty() ? name : std::string("|") + name;
            std::fprintf(stderr, "tubeoff: TUBEOFF_KERNELS=%s names no kernel set (%s); using %s\n", cap, names.c_str(),
                         capped.set->name);
        }
        return capped.set;
    }();
    return *chosen;
}

}  // namespace tubeoff
