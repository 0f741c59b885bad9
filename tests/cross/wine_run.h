#pragma once
// Runs the Windows test host under wine and collects what it prints.
#include <string>
#include <vector>

#include "captured_run.h"

namespace tubeoff::cross {

struct WineSetup {
    std::string wine;        // the wine program
    std::string prefix;      // WINEPREFIX; created as a 32-bit prefix if it does not exist
    std::string host;        // stand_in_host.exe, beside tubeoff.dll and kestra.dll
};

// Runs `host args...` with the given extra environment assignments ("NAME=value");
// TUBEOFF_RENDERER is unset unless one of them sets it.
CapturedRun runHost(const WineSetup& setup, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {});

}  // namespace tubeoff::cross
