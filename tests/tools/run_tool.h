#pragma once
// Runs the tubeoff program (or any program) in a folder and captures what it says.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_folder.h"

#ifndef TUBEOFF_CLI_PATH
#error "TUBEOFF_CLI_PATH must name the tubeoff program"
#endif

namespace tubeoff::testing {

struct RunResult {
    int exitCode = -1;  // -1 when ended by a signal
    std::string out;
    std::string err;
};

// A program started in folder and not yet waited for, so a test can act while it runs;
// env entries ("NAME=value") replace or add to this process's environment. Output goes
// through files, so nothing can block.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::vector<std::string>& env = {})
    {
        std::vector<std::string> argStrings = {program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& mine : env) {
                if (entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) replaced = true;
            }
            if (!replaced) envStrings.push_back(entry);
        }
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string outPath = capture_.file("stdout");
        const std::string errPath = capture_.file("stderr");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0 ||
                ::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~StartedProgram()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const { ::kill(pid_, number); }

    // Waits for the program to end.
    RunResult finish()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) throw std::runtime_error("waitpid failed");
        }
        pid_ = -1;
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const auto outBytes = readBytes(capture_.file("stdout"));
        const auto errBytes = readBytes(capture_.file("stderr"));
        result.out.assign(outBytes.begin(), outBytes.end());
        result.err.assign(errBytes.begin(), errBytes.end());
        return result;
    }

private:
    ScratchFolder capture_;
    pid_t pid_ = -1;
};

// Runs program with args in folder and waits for it.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& folder, const std::vector<std::string>& env = {})
{
    return StartedProgram(program, args, folder, env).finish();
}

#if defined(TUBEOFF_QEMU_AARCH64) && defined(TUBEOFF_AARCH64_RUNTIME_ROOT)
// Runs a program built for 64-bit ARM on this machine, under qemu's user-mode emulator
// with the arm64 multiarch runtime libraries.
inline RunResult runAarch64Program(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& folder, const std::vector<std::string>& env = {})
{
    std::vector<std::string> emulated = {"-L", TUBEOFF_AARCH64_RUNTIME_ROOT, program};
    emulated.insert(emulated.end(), args.begin(), args.end());
    return runProgram(TUBEOFF_QEMU_AARCH64, emulated, folder, env);
}
#endif

// The command line that runs the tubeoff program with args: the program itself, or for a
// cross build's program the emulator running it, as the tests themselves run.
inline std::vector<std::string> tubeoffCommand(const std::vector<std::string>& args)
{
#ifdef TUBEOFF_CLI_UNDER_QEMU
    std::vector<std::string> command = {TUBEOFF_QEMU_AARCH64, "-L", TUBEOFF_AARCH64_RUNTIME_ROOT, TUBEOFF_CLI_PATH};
#else
    std::vector<std::string> command = {TUBEOFF_CLI_PATH};
#endif
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

inline RunResult runTubeoff(const std::vector<std::string>& args, const std::string& folder,
                            const std::vector<std::string>& env = {})
{
    const std::vector<std::string> command = tubeoffCommand(args);
    return runProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), folder, env);
}

}  // namespace tubeoff::testing
