#pragma once
// Jobs worked on several threads, their results handed back in the order the jobs were
// submitted: the frames of a preview and of a mix. Each thread has a worker of its own,
// made on that thread by makeWorker, so it can keep buffers and converters from job to
// job. The caller bounds how many jobs are in flight (inFlight) to bound memory.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tubeoff::sequence {

// How often a wait for a result calls its checkpoint.
inline constexpr auto kCheckpointEvery = std::chrono::milliseconds(50);

template <class Job, class Result>
class OrderedWorkers {
public:
    using Worker = std::function<Result(Job&)>;
    using StartThread = std::function<std::thread(std::function<void()>)>;

    // threads at least 1. start makes each thread (a plain std::thread by default; a
    // program may start them with its signals blocked, for one).
    OrderedWorkers(std::int32_t threads, std::function<Worker()> makeWorker, const StartThread& start = plainThread)
        : state_(std::make_shared<State>())
    {
        const std::int32_t count = threads > 0 ? threads : 1;
        threads_.reserve(static_cast<std::size_t>(count));
        for (std::int32_t t = 0; t < count; ++t) {
            // Each thread owns the shared state and its own copy of makeWorker, so that an
            // abandoned thread still has everything it uses.
            threads_.push_back(start([state = state_, makeWorker] { run(*state, makeWorker); }));
        }
    }

    // Drops the jobs not yet started and waits for the threads to end the ones they are on.
    ~OrderedWorkers()
    {
        stop();
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    void submit(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->queue.emplace_back(state_->submitted++, std::move(job));
        }
        state_->changed.notify_all();
    }

    // The result of the oldest job not yet taken, once it is done; rethrows the first
    // exception a worker threw. While it waits it calls checkpoint, if given, every
    // kCheckpointEvery; what checkpoint throws ends the wait.
    Result next(const std::function<void()>& checkpoint = {})
    {
        State& state = *state_;
        std::unique_lock<std::mutex> lock(state.mutex);
        for (;;) {
            if (state.error) std::rethrow_exception(state.error);
            const auto found = state.done.find(state.taken);
            if (found != state.done.end()) {
                Result result = std::move(found->second);
                state.done.erase(found);
                ++state.taken;
                return result;
            }
            if (checkpoint) {
                state.changed.wait_for(lock, kCheckpointEvery);
                checkpoint();
            } else {
                state.changed.wait(lock);
            }
        }
    }

    // Jobs submitted and not yet taken.
    std::int64_t inFlight() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->submitted - state_->taken;
    }

    // For a stop that cannot wait for work that cannot stop part-way: the threads are
    // left to end the job they are on by themselves, and nothing waits for them.
    void abandon()
    {
        stop();
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.detach();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<std::int64_t, Job>> queue;
        std::map<std::int64_t, Result> done;
        std::exception_ptr error;
        bool stopping = false;
        std::int64_t submitted = 0;
        std::int64_t taken = 0;
    };

    static std::thread plainThread(std::function<void()> body) { return std::thread(std::move(body)); }

    static void fail(State& state, std::exception_ptr error)
    {
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (!state.error) state.error = error;
        }
        state.changed.notify_all();
    }

    static void run(State& state, const std::function<Worker()>& makeWorker)
    {
        Worker work;
        try {
            work = makeWorker();
        } catch (...) {
            fail(state, std::current_exception());
            return;
        }
        for (;;) {
            std::pair<std::int64_t, Job> job;
            {
                std::unique_lock<std::mutex> lock(state.mutex);
                state.changed.wait(lock, [&] { return state.stopping || state.error || !state.queue.empty(); });
                if (state.stopping || state.error) return;
                job = std::move(state.queue.front());
                state.queue.pop_front();
            }
            try {
                Result result = work(job.second);
                {
                    std::lock_guard<std::mutex> lock(state.mutex);
                    state.done.emplace(job.first, std::move(result));
                }
                state.changed.notify_all();
            } catch (...) {
                fail(state, std::current_exception());
            }
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->stopping = true;
        }
        state_->changed.notify_all();
    }

    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

}  // namespace tubeoff::sequence
