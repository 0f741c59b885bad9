// Every timeline segment at three frame sizes with the reference renderer and the fast
// one with each kernel set this processor runs, side by side, next to the memory floors,
// in one run on one pinned core. Prints the usual per-benchmark lines (time per frame)
// and, at the end, a table of ms per frame, ns per pixel and the ratio to the memcpy
// floor of the same size.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "kernels/kernel_set.h"
#include "segment_dispatch.h"
#include "tubeoff/timeline.h"

namespace tubeoff::bench {
namespace {

// What one registered benchmark measured, for the closing table.
struct CaseInfo {
    std::string size;
    std::string label;     // segment or floor
    std::string variant;   // renderer, or where the floor's buffers come from
    std::int64_t pixels;
};

struct Registered {
    std::string name;
    CaseInfo info;
};

// Every benchmark in registration order, which is the order the runs come in.
std::vector<Registered>& registered()
{
    static std::vector<Registered> cases;
    return cases;
}

std::size_t lastLevelCacheBytes()
{
    std::size_t largest = 0;
    for (const auto& cache : benchmark::CPUInfo::Get().caches) {
        if (cache.type != "Instruction" && static_cast<std::size_t>(cache.size) > largest) {
            largest = static_cast<std::size_t>(cache.size);
        }
    }
    return largest;
}

// One pool per frame size, made on first use and kept for the whole run.
FramePool& poolFor(const FrameSize& size)
{
    static std::map<std::string, std::unique_ptr<FramePool>> pools;
    auto& pool = pools[size.name];
    if (!pool) pool = std::make_unique<FramePool>(size.width, size.height, rotatingPoolBytes(lastLevelCacheBytes()));
    return *pool;
}

// kernels null: the reference renderer; otherwise the fast one with that kernel set.
// Rotating: frames from main memory, as hosts call it; otherwise the same cache-warm frames.
void segmentBench(benchmark::State& state, FrameSize size, SegmentCase segment, const KernelSet* kernels,
                  bool rotating)
{
    FramePool& pool = poolFor(size);
    const TimelinePlace place = classify(segment.progress);
    std::size_t set = 0;
    for (auto _ : state) {
        renderSegmentWith(pool.workArea(rotating ? set++ : 0), place, segment.progress, kernels);
        benchmark::ClobberMemory();
    }
}

void copyFloorBench(benchmark::State& state, FrameSize size, bool rotating)
{
    FramePool& pool = poolFor(size);
    std::size_t set = 0;
    for (auto _ : state) {
        const std::size_t at = rotating ? set++ : 0;
        copyFloor(pool.output(at), pool.sourceA(at), pool.frameBytes());
        benchmark::ClobberMemory();
    }
}

void averageFloorBench(benchmark::State& state, FrameSize size, bool rotating)
{
    FramePool& pool = poolFor(size);
    std::size_t set = 0;
    for (auto _ : state) {
        const std::size_t at = rotating ? set++ : 0;
        averageFloor(pool.output(at), pool.sourceA(at), pool.sourceB(at), pool.frameBytes());
        benchmark::ClobberMemory();
    }
}

template <typename Fn, typename... Args>
void add(const std::string& name, const CaseInfo& info, Fn fn, Args... args)
{
    registered().push_back({name, info});
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->UseRealTime()->Unit(benchmark::kMillisecond);
}

const char* const kMemory = "memory";
const char* const kWarm = "cache-warm";

void registerAll()
{
    for (const FrameSize& size : benchSizes()) {
        const std::int64_t pixels = std::int64_t{size.width} * size.height;
        const std::string prefix = std::string(size.name) + "/";
        for (bool rotating : {true, false}) {
            const char* from = rotating ? kMemory : kWarm;
            add(prefix + "floor-memcpy/" + from, {size.name, "memcpy floor", from, pixels}, copyFloorBench, size,
                rotating);
            add(prefix + "floor-average/" + from, {size.name, "average floor", from, pixels}, averageFloorBench,
                size, rotating);
        }
        // Every segment from main memory with the reference renderer and the fast one with
        // each kernel set, and the fast one with renderFrame's set also on cache-warm frames.
        std::vector<const KernelSet*> variants;
        for (const KernelSet* set : runnableKernelSets()) variants.push_back(set);
        variants.push_back(nullptr);
        for (const SegmentCase& segment : segmentCases()) {
            for (const KernelSet* kernels : variants) {
                const std::string variant = kernels == nullptr ? rendererName(Renderer::Reference) : kernels->name;
                add(prefix + segment.name + "/" + variant, {size.name, segment.name, variant, pixels}, segmentBench,
                    size, segment, kernels, true);
            }
        }
        for (const SegmentCase& segment : segmentCases()) {
            add(prefix + segment.name + "/fast/" + kWarm, {size.name, segment.name, "fast-warm", pixels}, segmentBench,
                size, segment, &chosenKernels(), false);
        }
    }
}

// Console output as usual, plus the closing table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string& name = run.run_name.function_name;
            auto found = best_.find(name);
            if (found == best_.end() || seconds < found->second) best_[name] = seconds;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (single thread; ratio = time / memcpy of one frame from main memory)\n");
        std::printf("%-10s %-14s %-11s %10s %8s %9s\n", "size", "case", "variant", "ms/frame", "ns/px", "x memcpy");
        for (const FrameSize& size : benchSizes()) {
            const std::string prefix = std::string(size.name) + "/";
            const auto floorIt = best_.find(prefix + "floor-memcpy/" + kMemory);
            const double floorSeconds = floorIt == best_.end() ? 0.0 : floorIt->second;
            for (const auto& [name, info] : registered()) {
                if (info.size != size.name) continue;
                const auto it = best_.find(name);
                if (it == best_.end()) continue;
                const double seconds = it->second;
                std::printf("%-10s %-14s %-11s %10.3f %8.3f", info.size.c_str(), info.label.c_str(),
                            info.variant.c_str(), seconds * 1e3, seconds * 1e9 / static_cast<double>(info.pixels));
                if (floorSeconds > 0.0) {
                    std::printf(" %9.2f\n", seconds / floorSeconds);
                } else {
                    std::printf(" %9s\n", "-");
                }
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> best_;
};

// One core for the whole run, so the figures do not mix cores or migrate mid-run. The
// core is the one the process starts on, or TUBEOFF_BENCH_CPU.
void pinToOneCore()
{
    int cpu = sched_getcpu();
    if (const char* chosen = std::getenv("TUBEOFF_BENCH_CPU")) cpu = std::atoi(chosen);
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0) {
        std::fprintf(stderr, "pinned to CPU %d\n", cpu);
    } else {
        std::fprintf(stderr, "could not pin to CPU %d; running unpinned\n", cpu);
    }
}

}  // namespace
}  // namespace tubeoff::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tubeoff::bench::pinToOneCore();
    std::fprintf(stderr, "renderFrame's kernel set: %s (TUBEOFF_KERNELS caps it)\n", tubeoff::chosenKernels().name);
    tubeoff::bench::registerAll();
    tubeoff::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
