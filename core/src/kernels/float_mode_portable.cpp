// The default mode where the processor has no form of its own (WebAssembly, whose one
// mode is already the default, and any other): the C library's default environment.
#include <cfenv>

#include "tubeoff/float_mode.h"

namespace tubeoff {

void callInDefaultFloatMode(void (*body)(void* context), void* context)
{
    std::fenv_t callers;
    std::fegetenv(&callers);
    std::fesetenv(FE_DFL_ENV);
    body(context);
    std::fesetenv(&callers);
}

}  // namespace tubeoff
