// The default mode on processors without a kernel folder of their own: the C library's
// default environment, which sets round to nearest and no flush-to-zero.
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
