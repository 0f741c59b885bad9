#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal.
#include <cstdint>
#include <string>

namespace tubeoff::cli {

class ProgressBar {
public:
    ProgressBar(std::string label, std::int32_t total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int32_t done);
    // Ends the line; the destructor does it too.
    void finish();

private:
    std::string label_;
    std::int32_t total_;
    bool enabled_;
    bool open_ = false;
    std::int32_t drawn_ = -1;
};

}  // namespace tubeoff::cli
