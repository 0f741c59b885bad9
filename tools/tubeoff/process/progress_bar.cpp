/*
 * Redraws one line on stderr by starting each drawing with a carriage return, and ends it with a
 * newline once something has been drawn.
 */
#include "process/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace tubeoff::cli {

namespace {
constexpr std::int32_t kBarWidth = 40;
}

ProgressBar::ProgressBar(std::string label, std::int32_t total)
    : label_(std::move(label)), total_(total > 0 ? total : 1), enabled_(::isatty(STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::int32_t done)
{
    // drawn_ starts at -1, so a first update(0) still draws an empty bar.
    if (!enabled_ || done == drawn_) return;
    drawn_ = done;
    // Widened to 64 bits before multiplying; 3 of 8 fills 3 * 40 / 8 = 15 places.
    const std::int64_t filled = static_cast<std::int64_t>(done) * kBarWidth / total_;
    std::string bar(static_cast<std::size_t>(kBarWidth), ' ');
    for (std::int64_t i = 0; i < filled; ++i) bar[static_cast<std::size_t>(i)] = '#';
    std::fprintf(stderr, "\r%s [%s] %d/%d", label_.c_str(), bar.c_str(), static_cast<int>(done),
                 static_cast<int>(total_));
    std::fflush(stderr);
    open_ = true;
}

void ProgressBar::finish()
{
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}

}  // namespace tubeoff::cli
