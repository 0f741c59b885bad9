// tubeoff: renders the transition on Linux through the same core the Windows module runs.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "build_info.h"
#include "cli_error.h"
#include "commands.h"
#include "process/interrupt.h"
#include "options.h"
#include "tubeoff/mix.h"
#include "tubeoff/pictures/picture_error.h"
#include "tubeoff/version.h"

using namespace tubeoff::cli;

namespace {
// A failure the run reports: its message (which names the file), and exit code 2.
int reportFailure(const std::exception& error)
{
    std::fprintf(stderr, "tubeoff: %s\n", error.what());
    return kExitFailure;
}
}  // namespace

int main(int argc, char** argv)
{
    installInterruptHandlers();
    try {
        const Invocation inv = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (inv.command) {
        case Command::Help: std::fputs(usageText().c_str(), stdout); break;
        case Command::Version:
            std::printf("tubeoff %s\nmodule version %s\nbuild %s\n", TUBEOFF_VERSION_STRING, TUBEOFF_VERSION_STRING,
                        TUBEOFF_BUILD_DESCRIPTION);
            break;
        case Command::Preview: runPreviewCommand(inv.common, inv.preview); break;
        case Command::Frame: runFrameCommand(inv.common, inv.frame); break;
        case Command::Mix: runMixCommand(inv.mix); break;
        }
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
    } catch (const CliError& error) {
        const int code = reportFailure(error);
        // Each command's options are on its own help page.
        if (error.usage()) {
            const std::string command = argc > 1 ? argv[1] : "";
            if (command == "mix" || command == "preview" || command == "frame") {
                std::fprintf(stderr, "Try 'tubeoff %s --help' for its options.\n", command.c_str());
            } else {
                std::fputs("Try 'tubeoff --help' for the commands and options.\n", stderr);
            }
        }
        return code;
    } catch (const tubeoff::pictures::NotAPictureError& error) {
        const int code = reportFailure(error);
        std::fputs("A video clip? 'tubeoff mix A B -o OUT' mixes clips ('tubeoff mix --help').\n", stderr);
        return code;
    } catch (const tubeoff::pictures::PictureError& error) {
        return reportFailure(error);
    } catch (const tubeoff::media::MediaError& error) {
        return reportFailure(error);
    } catch (const Interrupted&) {
        std::fputs("tubeoff: interrupted; the output of this run was removed\n", stderr);
        // Work that cannot stop part-way may still run on other threads: leave at once,
        // without the exit-time clean-up they could race with.
        std::fflush(nullptr);
        std::_Exit(kExitInterrupted);
    } catch (const std::bad_alloc&) {
        std::fputs("tubeoff: out of memory\n", stderr);
        return kExitFailure;
    } catch (const std::exception& error) {
        return reportFailure(error);
    }
}
