// TUBEOFF_KERNELS caps the kernel set the fast renderer uses: a set's name allows that set
// and the narrower ones; a name of no set leaves the widest, and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernels/kernel_set.h"

namespace tubeoff {
namespace {

// The cap ranks sets by kKernelSetNames, so every set this processor runs must be named
// there, the plain one first and each wider than the one before.
TEST(KernelCap, EveryRunnableSetIsNamedInRisingOrder)
{
    int previous = -1;
    for (const KernelSet* set : runnableKernelSets()) {
        const int rank = kernelSetRank(set->name);
        EXPECT_GT(rank, previous) << set->name;
        previous = rank;
    }
    EXPECT_STREQ(runnableKernelSets().sets[0]->name, "plain");
}

// Sets standing in for processors of three kinds; only their names matter to the cap.
KernelSet named(const char* name)
{
    KernelSet set{};
    set.name = name;
    return set;
}

struct CapCase {
    std::vector<const char*> runnable;
    const char* cap;
    const char* chosen;
    bool known;
};

TEST(KernelCap, ChoosesTheWidestSetTheCapAllows)
{
    const std::vector<const char*> x86 = {"plain", "sse2", "avx", "avx2"};
    const std::vector<const char*> oldX86 = {"plain", "sse2"};
    const std::vector<const char*> other = {"plain"};
    const CapCase cases[] = {
        {x86, "plain", "plain", true},
        {x86, "sse2", "sse2", true},
        {x86, "avx", "avx", true},
        {x86, "avx2", "avx2", true},
        {oldX86, "avx2", "sse2", true},  // a cap above what the processor has
        {oldX86, "avx", "sse2", true},
        {other, "sse2", "plain", true},
        {other, "plain", "plain", true},
        {x86, "AVX2", "avx2", false},  // names no set: the widest
        {x86, "avx-2", "avx2", false},
        {x86, "none", "avx2", false},
        {x86, "", "avx2", false},
        {oldX86, "scalar", "sse2", false},
        {x86, nullptr, "avx2", false},
    };
    for (const CapCase& c : cases) {
        std::vector<KernelSet> sets;
        for (const char* name : c.runnable) sets.push_back(named(name));
        KernelSetList list{{}, 0};
        for (const KernelSet& set : sets) list.add(set);
        const CappedKernels capped = cappedKernels(list, c.cap);
        const std::string what = std::string("cap ") + (c.cap == nullptr ? "(unset)" : c.cap) + " over " +
                                 std::to_string(c.runnable.size()) + " sets";
        EXPECT_STREQ(capped.set->name, c.chosen) << what;
        EXPECT_EQ(capped.known, c.known) << what;
    }
}

}  // namespace
}  // namespace tubeoff
