#pragma once
// Ctrl-C and termination requests: noted by a signal handler, acted on by the run, which
// stops, removes what it wrote and exits with 130.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli_error.h"

namespace tubeoff::cli {

void installInterruptHandlers();
bool interruptRequested();
// Throws Interrupted when a request has arrived.
void throwIfInterrupted();

// Starts a thread that never receives the two signals, so they reach the main thread
// and end its waits (reads, writes, ffmpeg).
std::thread startWorker(std::function<void()> work);

// How often a waiting thread looks for a stop request.
inline constexpr auto kInterruptPoll = std::chrono::milliseconds(50);

// Runs task on a thread of its own and returns its result, or throws what it threw.
// Work that cannot stop part-way (rendering a frame in the core, encoding a PNG) runs
// this way: on a stop request the wait ends at once with Interrupted, and the thread
// is left to finish on its own and be discarded when the process exits. task must
// therefore own everything it uses (capture by value or shared_ptr), and write no file.
template <class T>
T runInterruptibly(std::function<T()> task)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
        std::exception_ptr error;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    startWorker([shared, task = std::move(task)] {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(task());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->error = error;
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->finished) {
        shared->done.wait_for(lock, kInterruptPoll);
        if (!shared->finished) throwIfInterrupted();
    }
    if (shared->error) std::rethrow_exception(shared->error);
    return std::move(*shared->result);
}

}  // namespace tubeoff::cli
