/*
 * Walks a command's words once, left to right, and hands each to the caller's handlers in the
 * order typed. The handlers decide which options exist and which take a value; the loop only
 * splits, pairs and refuses words. Handlers may already have run when a later word throws or asks
 * for help.
 */
#include "command_words.h"

#include "cli_error.h"

namespace tubeoff::cli {

bool readCommandWords(const std::vector<std::string>& args, const std::string& prefix,
                      const CommandWordHandlers& handlers)
{
    const auto refuse = [&prefix](const std::string& message) { usageError(prefix + ": " + message); };
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            handlers.positional(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return false;
        const std::size_t equals = arg.find('=');
        const bool longForm = arg.compare(0, 2, "--") == 0;
        const std::string name = longForm && equals != std::string::npos ? arg.substr(0, equals) : arg;
        std::string value;
        if (handlers.takesValue(name)) {
            // The two differ only for the "=" form: "--fps=25" gives name "--fps" and value "25",
            // and "--fps=" an empty value.
            if (name != arg) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Taken as it stands, even if it starts with a dash.
                value = args[++i];
            } else {
                refuse("option " + quoted(name) + " needs a value");
            }
        } else if (name != arg) {
            refuse("option " + quoted(name) + " takes no value");
        }
        handlers.option(name, value);
    }
    return true;
}

}  // namespace tubeoff::cli
