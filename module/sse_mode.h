#pragma once
// Runs a render under the default SSE control state and hands the caller's state back
// unchanged. The output must not depend on a rounding mode or flush-to-zero setting
// the host happens to leave behind. The x87 control word is left alone: the module's
// arithmetic is SSE2 only.
#include <xmmintrin.h>

namespace tubeoff {

// Round to nearest, denormals kept (flush-to-zero and denormals-are-zero off), every
// exception masked, no flags raised.
inline constexpr unsigned int kDefaultMxcsr = 0x1F80;

class DefaultSseMode {
public:
    DefaultSseMode() : callers_(_mm_getcsr()) { _mm_setcsr(kDefaultMxcsr); }
    ~DefaultSseMode() { _mm_setcsr(callers_); }
    DefaultSseMode(const DefaultSseMode&) = delete;
    DefaultSseMode& operator=(const DefaultSseMode&) = delete;

private:
    unsigned int callers_;
};

}  // namespace tubeoff
