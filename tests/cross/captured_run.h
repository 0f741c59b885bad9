#pragma once
// Runs a program of another build (under wine or an emulator) and collects what it prints.
#include <string>
#include <vector>

namespace tubeoff::cross {

struct CapturedRun {
    int exitCode;            // -1 when the command could not be run or was ended by a signal
    std::vector<std::string> lines;  // standard output, one entry per line, without line ends
};

// Runs `command...` through the shell with each word quoted; environment entries
// ("NAME=value") are set for it, and every name in `unset` removed.
CapturedRun runCaptured(const std::vector<std::string>& command, const std::vector<std::string>& environment = {},
                        const std::vector<std::string>& unset = {});

}  // namespace tubeoff::cross
