#include "frame_pipeline.h"

#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

void upright(FramePtr& frame, const Orientation& turn)
{
    if (frame && turn.turned()) frame = turnedUpright(*frame, turn);
}

}  // namespace

FramePipeline::FramePipeline(const ConversionSetup& setup, std::int32_t threads) : setup_(setup)
{
    const std::int32_t count = threads > 0 ? threads : 1;
    threads_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
}

FramePipeline::~FramePipeline()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FramePipeline::submit(FrameJob job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        ++submitted_;
    }
    changed_.notify_all();
}

FramePtr FramePipeline::takeNext()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return error_ || done_.count(nextIndex_) != 0; });
    if (error_) std::rethrow_exception(error_);
    auto found = done_.find(nextIndex_);
    FramePtr frame = std::move(found->second);
    done_.erase(found);
    ++nextIndex_;
    ++taken_;
    return frame;
}

void FramePipeline::work()
{
    FrameConverter converter(setup_.width, setup_.height, setup_.aspect, setup_.fit, setup_.outputFormat, setup_.tags);
    HostFrame a;
    HostFrame b;
    HostFrame out;
    for (;;) {
        FrameJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || error_ || !queue_.empty(); });
            if (stopping_ || error_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            FramePtr result;
            upright(job.a, job.turnA);
            upright(job.b, job.turnB);
            if (job.a && job.b) {
                converter.toHost(*job.a, job.fitA, FrameConverter::Side::A, a);
                converter.toHost(*job.b, true, FrameConverter::Side::B, b);
                if (out.width != setup_.width || out.height != setup_.height) out.resize(setup_.width, setup_.height);
                const WorkArea work = makeWorkArea(out.bytes.data(), a.bytes.data(), b.bytes.data(), out.width, 0, 0,
                                                   out.width, out.height);
                renderFrame(work, job.progress, setup_.renderer);
                result = converter.fromHost(out);
            } else {
                result = converter.passOn(*job.a, job.fitA);
            }
            job.a.reset();
            job.b.reset();
            std::lock_guard<std::mutex> lock(mutex_);
            done_.emplace(job.index, std::move(result));
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = std::current_exception();
        }
        changed_.notify_all();
    }
}

}  // namespace tubeoff::media
