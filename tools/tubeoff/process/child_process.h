#pragma once
// Running another program with an argument vector (never through a shell).
#include <optional>
#include <string>
#include <vector>

namespace tubeoff::cli {

// The first executable file named program in the folders of PATH.
std::optional<std::string> findOnPath(const std::string& program);

struct ChildStatus {
    bool exited = false;  // ended by exit(); otherwise killed by a signal
    int code = 0;         // exit code, or the signal number
};

// Runs the program at path with args (args[0] is the name it sees), stdin from
// /dev/null, stdout and stderr shared with this process, and waits for it. An
// interrupt request stops the child with SIGTERM. Throws CliError when it cannot start.
ChildStatus runProgram(const std::string& path, const std::vector<std::string>& args);

}  // namespace tubeoff::cli
