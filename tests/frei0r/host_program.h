#pragma once
// Running the real host programs (melt, gst-launch-1.0, cmake) from the frei0r tests:
// finding them on PATH, running one with its output in a log file, reading the log back.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tubeoff::testing {

inline std::optional<std::string> findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs a program in this process's environment with stdout and stderr going to a log
// file; returns its exit status, or -1 when it could not start or was ended by a signal.
inline int runLogged(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs melt as runLogged does. On a loaded machine melt now and then ends at once with
// status 0 and no frame written (its consumer stops before the first frame); such a run
// is tried once more, with the first run's log kept beside as LOG.first.
inline int runMelt(const std::vector<std::string>& args, const std::string& log, const std::string& firstFrame)
{
    const int status = runLogged(args, log);
    if (status != 0 || access(firstFrame.c_str(), F_OK) == 0) return status;
    std::rename(log.c_str(), (log + ".first").c_str());
    return runLogged(args, log);
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tubeoff::testing
