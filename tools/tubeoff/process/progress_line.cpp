/*
 * Keeps a single stderr line up to date with a count, an average rate and an estimate of the time
 * left. The clock starts at construction, so set-up time before the first update lowers the rate
 * shown.
 */
#include "process/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace tubeoff::cli {

namespace {
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr double kMostSecondsLeft = 1e7;
}  // namespace

ProgressLine::ProgressLine(std::string label, bool wanted)
    : label_(std::move(label)), enabled_(wanted && ::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now())
{
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(std::int64_t done, std::int64_t total)
{
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first drawing and the final one (done reaching total) skip the 200 ms limit, so the line
    // appears at once and ends on the full count.
    if (done < total && drawn_ && now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total - done) / rate : 0.0;
    // The cap keeps the conversion to an integer in range when the rate is tiny. With 100 of 400
    // frames after 4 s, the rate is 25 and 300 / 25 gives 0:12.
    const long long leftWhole = static_cast<long long>(left < kMostSecondsLeft ? left + 0.5 : kMostSecondsLeft);
    std::fprintf(stderr, "\r%s %lld/%lld frames  %.1f fps  %lld:%02lld left   ", label_.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total), rate, leftWhole / 60, leftWhole % 60);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::finish()
{
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace tubeoff::cli
