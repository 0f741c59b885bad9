/*
 * Assembles the environment and command line for one run of the host under wine and hands them to
 * runCaptured.
 */
#include "wine_run.h"

#include <filesystem>

namespace tubeoff::cross {

CapturedRun runHost(const WineSetup& setup, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment)
{
    std::vector<std::string> env = {"WINEDEBUG=-all", "WINEPREFIX=" + setup.prefix};
    // Wine reads WINEARCH when creating a prefix; a missing system.reg marks one not yet created.
    if (!std::filesystem::exists(std::filesystem::path(setup.prefix) / "system.reg")) env.push_back("WINEARCH=win32");
    // Appended last, so a caller's assignment overrides the defaults.
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> command = {setup.wine, setup.host};
    command.insert(command.end(), args.begin(), args.end());
    return runCaptured(command, env, {"TUBEOFF_RENDERER"});
}

}  // namespace tubeoff::cross
