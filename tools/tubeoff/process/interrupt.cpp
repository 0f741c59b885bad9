#include "process/interrupt.h"

#include <signal.h>

#include <atomic>

namespace tubeoff::cli {

namespace {
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void noteInterrupt(int) { requested.store(true); }
}  // namespace

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns and the run can stop
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested() { return requested.load(); }

void throwIfInterrupted()
{
    if (interruptRequested()) throw Interrupted();
}

std::thread startWorker(std::function<void()> work)
{
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A new thread inherits the mask of the thread that starts it.
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    std::thread thread;
    try {
        thread = std::thread(std::move(work));
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace tubeoff::cli
