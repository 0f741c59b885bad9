// The default mode on x86: the SSE control register only. The x87 control word is left
// alone, because the core's arithmetic is SSE2 only.
#include <xmmintrin.h>

#include "tubeoff/float_mode.h"

namespace tubeoff {

namespace {
// Round to nearest, denormals kept (flush-to-zero and denormals-are-zero off), every
// exception masked, no flags raised.
constexpr unsigned int kDefaultMxcsr = 0x1F80;
}  // namespace

void callInDefaultFloatMode(void (*body)(void* context), void* context)
{
    const unsigned int callers = _mm_getcsr();
    _mm_setcsr(kDefaultMxcsr);
    body(context);
    _mm_setcsr(callers);
}

}  // namespace tubeoff
