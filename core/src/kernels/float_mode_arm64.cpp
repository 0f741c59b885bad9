// The default mode on 64-bit ARM: the floating-point control register all zero, which is
// round to nearest, no flush-to-zero, no default-NaN mode and no exception traps.
#include <cstdint>

#include "tubeoff/float_mode.h"

namespace tubeoff {

namespace {
inline std::uint64_t controlRegister()
{
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}

inline void setControlRegister(std::uint64_t fpcr)
{
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr) : "memory");
}
}  // namespace

void callInDefaultFloatMode(void (*body)(void* context), void* context)
{
    const std::uint64_t callers = controlRegister();
    if (callers != 0) setControlRegister(0);
    body(context);
    if (callers != 0) setControlRegister(callers);
}

}  // namespace tubeoff
