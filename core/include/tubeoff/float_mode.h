#pragma once
// Runs work under the default floating-point mode (round to nearest, subnormals kept,
// every exception masked) and hands the caller's mode back unchanged afterwards. The
// output bytes must not depend on a rounding or flush-to-zero mode that a host happens
// to leave behind.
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
