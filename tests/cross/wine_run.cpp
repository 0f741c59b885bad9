#include "wine_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace tubeoff::cross {

namespace {
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

WineResult runHost(const WineSetup& setup, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment)
{
    std::string command = "env -u TUBEOFF_RENDERER WINEDEBUG=-all WINEPREFIX=" + quoted(setup.prefix);
    if (!std::filesystem::exists(std::filesystem::path(setup.prefix) / "system.reg")) command += " WINEARCH=win32";
    for (const std::string& e : environment) command += " " + quoted(e);
    command += " " + quoted(setup.wine) + " " + quoted(setup.host);
    for (const std::string& a : args) command += " " + quoted(a);

    WineResult result{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            result.lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) result.lines.push_back(line);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tubeoff::cross
