/*
 * Turns a job's one or two decoded frames into one output frame on a worker thread. A job with a
 * alone goes straight through the converter; a job with both is brought into host memory, rendered
 * under its progress and converted back. The host frames belong to the worker and are overwritten
 * by its next job, so a worker must run one job at a time.
 */
#include "frame_pipeline.h"

#include <memory>
#include <utility>

#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

void upright(FramePtr& frame, const Orientation& turn)
{
    if (frame && turn.turned()) frame = turnedUpright(*frame, turn);
}

// One thread's conversions and frame memory, kept from frame to frame.
class FrameWorker {
public:
    explicit FrameWorker(const ConversionSetup& setup)
        : setup_(setup),
          converter_(setup.width, setup.height, setup.aspect, setup.fit, setup.outputFormat, setup.tags)
    {
    }

    FramePtr convert(FrameJob& job)
    {
        // The decoded frames go back to their decoder once converted, not when this
        // thread takes its next job.
        FramePtr a = std::move(job.a);
        FramePtr b = std::move(job.b);
        upright(a, job.turnA);
        upright(b, job.turnB);
        if (!b) return converter_.passOn(*a, job.fitA);
        converter_.toHost(*a, job.fitA, FrameConverter::Side::A, a_);
        converter_.toHost(*b, true, FrameConverter::Side::B, b_);
        a.reset();
        b.reset();
        // Sized at the first job with two frames; later ones find the size matching and reuse the
        // memory.
        if (out_.width != setup_.width || out_.height != setup_.height) out_.resize(setup_.width, setup_.height);
        const WorkArea work = makeWorkArea(out_.bytes.data(), a_.bytes.data(), b_.bytes.data(), out_.width, 0, 0,
                                           out_.width, out_.height);
        renderFrame(work, job.progress, setup_.renderer);
        return converter_.fromHost(out_);
    }

private:
    ConversionSetup setup_;
    FrameConverter converter_;
    HostFrame a_;
    HostFrame b_;
    HostFrame out_;
};

}  // namespace

FramePipeline::FramePipeline(const ConversionSetup& setup, std::int32_t threads)
    : workers_(threads, [setup] {
          // The returned function shares ownership of the worker, which so lives as long as the
          // function or a copy of it.
          auto worker = std::make_shared<FrameWorker>(setup);
          return [worker](FrameJob& job) { return worker->convert(job); };
      })
{
}

}  // namespace tubeoff::media
