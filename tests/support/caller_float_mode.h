#pragma once
// A caller's floating-point mode, set as a host might leave it: a rounding mode other than
// to nearest, or flush-to-zero (with denormals-are-zero on x86) where the processor has
// it; and the processor's control register as a number, to see that a call hands it back.
#include <cfenv>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace tubeoff::testing {

struct CallerFloatMode {
    const char* name;
    int rounding;          // FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD or FE_DOWNWARD
    bool flushSubnormals;  // flush-to-zero, and denormals-are-zero on x86
};

// MXCSR on x86 (flush-to-zero bit 15, denormals-are-zero bit 6), FPCR on ARM64
// (flush-to-zero bit 24); elsewhere only the rounding mode, and no flushing.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr std::uint64_t kFlushBits = 0x8040;
inline std::uint64_t floatControl()
{
    return _mm_getcsr();
}
inline void setFloatControl(std::uint64_t control)
{
    _mm_setcsr(static_cast<unsigned int>(control));
}
#elif defined(__aarch64__)
inline constexpr std::uint64_t kFlushBits = std::uint64_t{1} << 24;
inline std::uint64_t floatControl()
{
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
inline void setFloatControl(std::uint64_t control)
{
    __asm__ volatile("msr fpcr, %0" : : "r"(control) : "memory");
}
#else
inline constexpr std::uint64_t kFlushBits = 0;
inline std::uint64_t floatControl()
{
    return static_cast<std::uint64_t>(std::fegetround());
}
inline void setFloatControl(std::uint64_t control)
{
    std::fesetround(static_cast<int>(control));
}
#endif

// The three directed roundings, and flush-to-zero alone and with one of them where the
// processor has it.
inline std::vector<CallerFloatMode> callerFloatModes()
{
    std::vector<CallerFloatMode> modes{
        {"toward zero", FE_TOWARDZERO, false}, {"upward", FE_UPWARD, false}, {"downward", FE_DOWNWARD, false}};
    if (kFlushBits != 0) {
        modes.push_back({"flush-to-zero", FE_TONEAREST, true});
        modes.push_back({"downward with flush-to-zero", FE_DOWNWARD, true});
    }
    return modes;
}

// The control register as the caller set it and as the call left it.
struct ControlAround {
    std::uint64_t set;
    std::uint64_t left;
};

// Runs `call` under `mode`; the test's own mode is back in place afterwards. False in
// `taken` when this platform refuses or ignores the rounding mode.
template <class Call>
ControlAround underCallerMode(const CallerFloatMode& mode, Call&& call, bool* taken = nullptr)
{
    std::fenv_t own;
    std::fegetenv(&own);
    const std::uint64_t ownControl = floatControl();
    // WebAssembly's C library accepts every mode but rounds to nearest only: a mode counts
    // as taken when the thread reports it afterwards.
    const bool ok = std::fesetround(mode.rounding) == 0 && std::fegetround() == mode.rounding;
    if (mode.flushSubnormals) setFloatControl(floatControl() | kFlushBits);
    const std::uint64_t set = floatControl();
    call();
    const std::uint64_t left = floatControl();
    std::fesetenv(&own);
    setFloatControl(ownControl);
    if (taken != nullptr) *taken = ok;
    return {set, left};
}

}  // namespace tubeoff::testing
