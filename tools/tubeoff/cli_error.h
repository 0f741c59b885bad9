#pragma once
// The program's own failures (its command line, the files it writes): a message for the
// user and exit code 2, as for the picture and media libraries' errors.
#include <stdexcept>
#include <string>

namespace tubeoff::cli {

// Exit codes: 0 success, 2 any reported failure (bad input, unwritable output, ffmpeg
// failure), 130 interrupted by a signal.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitInterrupted = 130;

class CliError : public std::runtime_error {
public:
    // usage marks errors in the command line itself; main adds a pointer to --help.
    explicit CliError(const std::string& message, bool usage = false)
        : std::runtime_error(message), usage_(usage)
    {
    }
    bool usage() const { return usage_; }

private:
    bool usage_;
};

// A word of the command line as messages show it: 'word'.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A fault in the command line itself; the message names the command and what is wrong.
[[noreturn]] inline void usageError(const std::string& message) { throw CliError(message, true); }

// Thrown when SIGINT or SIGTERM arrived; the run cleans up and exits with 130.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace tubeoff::cli
