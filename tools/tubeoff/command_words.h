#pragma once
// The words after a command: positional arguments and options. An option's value is the
// next word, or follows '=' in the long form ("--fps=25"); "--" ends the options, and a
// lone "-" is a positional argument.
#include <functional>
#include <string>
#include <vector>

namespace tubeoff::cli {

struct CommandWordHandlers {
    // Whether the option takes a value; throws a usage error for an option the command
    // does not know or take.
    std::function<bool(const std::string& name)> takesValue;
    std::function<void(const std::string& name, const std::string& value)> option;
    std::function<void(const std::string& word)> positional;
};

// Walks args[1] onwards (args[0] is the command). Returns false when it met --help or -h,
// and stops there. Throws CliError (a usage error starting with prefix) for a missing or
// unexpected value.
bool readCommandWords(const std::vector<std::string>& args, const std::string& prefix,
                      const CommandWordHandlers& handlers);

}  // namespace tubeoff::cli
