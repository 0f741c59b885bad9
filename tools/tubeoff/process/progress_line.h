#pragma once
// The progress line of every command that renders many frames, on stderr, drawn only
// when it is wanted and stderr is a terminal: "rendering 120/450 frames  38.2 fps  0:08
// left", redrawn a few times a second and at the end.
#include <chrono>
#include <cstdint>
#include <string>

namespace tubeoff::cli {

class ProgressLine {
public:
    // wanted: false for a run asked to be quiet.
    ProgressLine(std::string label, bool wanted);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(std::int64_t done, std::int64_t total);
    // Ends the line; the destructor does it too.
    void finish();

private:
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace tubeoff::cli
