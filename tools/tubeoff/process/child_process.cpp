/*
 * Looks a program up on PATH, runs it with fork and execv, and waits until it ends to report how.
 * A stop request noted by the signal handlers is passed on once as SIGTERM, and the wait then goes
 * on, so the child is reaped before a status is returned.
 */
#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli_error.h"
#include "process/interrupt.h"

namespace tubeoff::cli {

std::optional<std::string> findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    const std::string folders = path;
    std::size_t start = 0;
    // The <= takes in an empty last entry: "/bin:" yields /bin and then the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        // Folders can pass the X_OK test as well, so S_ISREG keeps them out.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildStatus runProgram(const std::string& path, const std::vector<std::string>& args)
{
    // Everything the child needs is prepared before fork: between fork and exec only
    // async-signal-safe calls are made.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* program = path.c_str();

    const pid_t child = ::fork();
    if (child < 0) throw CliError("cannot start " + path + ": " + std::strerror(errno));
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::execv(program, argv.data());
        ::_exit(127);
    }

    bool stopSent = false;
    int status = 0;
    // The handlers are installed without SA_RESTART, so a signal breaks the wait with EINTR;
    // stopSent keeps later ones from sending SIGTERM again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw CliError("waiting for " + path + " failed: " + std::strerror(errno));
        if (interruptRequested() && !stopSent) {
            ::kill(child, SIGTERM);
            stopSent = true;
        }
    }
    // A failed execv arrives here as a normal exit with code 127.
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace tubeoff::cli
