#include "process/ordered_workers.h"

#include <thread>

#include "process/interrupt.h"
#include "process/processor_count.h"
#include "tubeoff/sequence/ordered_workers.h"

namespace tubeoff::cli {

std::int32_t jobCount(std::int32_t asked)
{
    return asked > 0 ? asked : usableProcessors();
}

void produceInOrder(std::int32_t count, std::int32_t jobs, const ProduceFrame& produce, const ConsumeFrame& consume)
{
    const std::int32_t threads = jobs < count ? jobs : count;
    // Each thread has its own copy of produce: after a stop request it is left to finish
    // the frame it is on, which cannot stop part-way.
    sequence::OrderedWorkers<std::int32_t, FrameResult> workers(
        threads, [produce] { return [produce](std::int32_t& index) { return produce(index); }; }, startWorker);
    const std::int32_t window = threads * kFramesAheadPerJob;
    std::int32_t submitted = 0;
    try {
        for (std::int32_t index = 0; index < count; ++index) {
            while (submitted < count && submitted - index < window) workers.submit(submitted++);
            consume(index, workers.next(throwIfInterrupted));
        }
    } catch (...) {
        if (!interruptRequested()) throw;
        workers.abandon();
        throw Interrupted();
    }
}

}  // namespace tubeoff::cli
