/*
 * Turns SIGINT and SIGTERM into a flag that the run polls, so stopping happens in ordinary code
 * where exceptions can unwind.
 */
#include "interrupt.h"

#include <signal.h>

#include <atomic>

#include "cli_error.h"

namespace tubeoff::cli {

namespace {
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Storing to a lock-free atomic is among the few things a signal handler may do.
extern "C" void noteInterrupt(int) { requested.store(true); }
}  // namespace

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for ffmpeg returns and can stop it
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested() { return requested.load(); }

void throwIfInterrupted()
{
    if (interruptRequested()) throw Interrupted();
}

}  // namespace tubeoff::cli
