#pragma once
// The caller's floating-point control state: the SSE control and status register and
// the x87 control word, read and set directly.
#include <cstdint>

namespace tubeoff::host {

struct FloatModes {
    std::uint32_t mxcsr;
    std::uint16_t x87Control;
};

inline FloatModes currentFloatModes()
{
    FloatModes m;
    __asm__ volatile("stmxcsr %0" : "=m"(m.mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(m.x87Control));
    return m;
}

inline void setFloatModes(const FloatModes& m)
{
    __asm__ volatile("ldmxcsr %0" : : "m"(m.mxcsr) : "memory");
    __asm__ volatile("fldcw %0" : : "m"(m.x87Control) : "memory");
}

// Runs `call` under `modes` and returns the modes it left behind; the modes found on
// entry are back in place afterwards.
template <typename Call>
FloatModes modesAfter(const FloatModes& modes, Call&& call)
{
    const FloatModes before = currentFloatModes();
    setFloatModes(modes);
    call();
    const FloatModes after = currentFloatModes();
    setFloatModes(before);
    return after;
}

}  // namespace tubeoff::host
