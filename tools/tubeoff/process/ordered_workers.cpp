#include "process/ordered_workers.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli_error.h"
#include "process/interrupt.h"

namespace tubeoff::cli {

namespace {

class Board {
public:
    Board(std::int32_t count, std::int32_t window) : count_(count), window_(window) {}

    // The next index to produce, or -1 when there is none or the work stopped.
    std::int32_t claim()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || next_ >= count_ || next_ < consumed_ + window_; });
        if (stopped_ || next_ >= count_) return -1;
        return next_++;
    }

    void deliver(std::int32_t index, FrameResult&& result)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.emplace(index, std::move(result));
        changed_.notify_all();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = error;
        stopped_ = true;
        changed_.notify_all();
    }

    // Waits for item index; false when the work stopped first.
    bool take(std::int32_t index, FrameResult& out)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_) return false;
            auto found = ready_.find(index);
            if (found != ready_.end()) {
                out = std::move(found->second);
                ready_.erase(found);
                ++consumed_;
                changed_.notify_all();
                return true;
            }
            changed_.wait_for(lock, kInterruptPoll);
            if (interruptRequested()) {
                stopped_ = true;
                changed_.notify_all();
            }
        }
    }

    std::exception_ptr error()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::int32_t, FrameResult> ready_;
    std::int32_t count_;
    std::int32_t window_;
    std::int32_t next_ = 0;
    std::int32_t consumed_ = 0;
    bool stopped_ = false;
    std::exception_ptr error_;
};
}  // namespace

void produceInOrder(std::int32_t count, std::int32_t jobs, const ProduceFrame& produce, const ConsumeFrame& consume)
{
    const std::int32_t threads = jobs < count ? jobs : count;
    // The workers share the board and their own copy of produce: after a stop request
    // they are left to finish the frame they are on, which cannot stop part-way.
    const auto board = std::make_shared<Board>(count, threads * kFramesAheadPerJob);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (std::int32_t t = 0; t < threads; ++t) {
        workers.push_back(startWorker([board, produce] {
            for (std::int32_t index = board->claim(); index >= 0; index = board->claim()) {
                try {
                    board->deliver(index, produce(index));
                } catch (...) {
                    board->fail(std::current_exception());
                    return;
                }
            }
        }));
    }
    for (std::int32_t index = 0; index < count; ++index) {
        FrameResult result;
        if (!board->take(index, result)) break;
        try {
            consume(index, std::move(result));
        } catch (...) {
            board->fail(std::current_exception());
            break;
        }
    }
    if (interruptRequested()) {
        for (std::thread& worker : workers) worker.detach();
        throw Interrupted();
    }
    for (std::thread& worker : workers) worker.join();
    if (std::exception_ptr error = board->error()) std::rethrow_exception(error);
}

}  // namespace tubeoff::cli
