/*
 * Joins the removals, assignments and command words, each quoted, into one `env` line for the
 * shell, then splits the piped output into lines and adds the exit code.
 */
#include "captured_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace tubeoff::cross {

namespace {
std::string quoted(const std::string& s)
{
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

CapturedRun runCaptured(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                        const std::vector<std::string>& unset)
{
    std::string line = "env";
    for (const std::string& name : unset) line += " -u " + quoted(name);
    for (const std::string& e : environment) line += " " + quoted(e);
    for (const std::string& word : command) line += " " + quoted(word);

    CapturedRun result{-1, {}};
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string text;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            // Windows programs end lines with \r\n; dropping the \r lets their lines equal native
            // ones.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            result.lines.push_back(text);
            text.clear();
        } else {
            text += static_cast<char>(c);
        }
    }
    if (!text.empty()) result.lines.push_back(text);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tubeoff::cross
