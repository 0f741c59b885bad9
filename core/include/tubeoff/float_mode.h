#pragma once
// Runs work under the default floating-point mode (round to nearest, subnormals kept,
// every exception masked) and hands the caller's mode back unchanged afterwards. The
// output bytes must not depend on a rounding or flush-to-zero mode that a host happens
// to leave behind. The core's entry points (tubeoff/timeline.h) use it themselves; a
// front end needs it only for arithmetic of its own whose result reaches the core, such
// as a host's progress turned into a float. The cost is a few instructions a call.
#include <type_traits>

namespace tubeoff {

void callInDefaultFloatMode(void (*body)(void* context), void* context);

template <class Body>
void inDefaultFloatMode(Body&& body)
{
    using Callable = std::remove_reference_t<Body>;
    callInDefaultFloatMode([](void* context) { (*static_cast<Callable*>(context))(); },
                           const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace tubeoff
