#pragma once
// Every option of the three commands in one table, which both reads the command line
// and prints the options in the help: one row per option and meaning, with its names,
// its argument, the commands that take it, the help group it is shown in, its help and
// what it sets. An option of the same name may mean different things to different
// commands (-o is a folder for preview, a file for frame and mix): a row each.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace tubeoff::cli {

// The commands that take an option, as bits.
enum CommandSet : unsigned { kPreviewCommand = 1u, kFrameCommand = 2u, kMixCommand = 4u };

// The headed groups of options in the help pages.
enum class HelpGroup { Preview, Frame, Common, Timing, Picture, Sound, Encoding, Running };

// An option's value as the command line gave it, and the words a message about it needs.
struct OptionValue {
    const std::string& command;  // "preview", "frame" or "mix"
    const std::string& option;   // the name as written: "-o" or "--output"
    const std::string& text;     // empty for an option that takes no value

    // Throw the usage error "command: option: 'text' problem", or "command: option:
    // problem" for a problem that does not show the text.
    [[noreturn]] void refuse(const std::string& problem) const;
    [[noreturn]] void refuseWithoutText(const std::string& problem) const;
};

struct OptionRow {
    const char* name;       // the long form, "--output"
    const char* shortName;  // "-o", or nullptr
    const char* argument;   // as the help shows it ("DIR", "png|bmp"); nullptr: takes no value
    unsigned commands;      // CommandSet bits
    HelpGroup group;
    const char* help;       // the help column, '\n' between its lines
    std::function<void(Invocation&, const OptionValue&)> apply;
};

const std::vector<OptionRow>& optionTable();

// The row for an option of command (by its long or short name); nullptr when the
// command has no such option.
const OptionRow* findOption(const std::string& name, Command command);
// The command's option name nearest to name, when one is near enough to be a typo of
// it (at most two letters changed, added or dropped, and fewer than a third of them);
// empty otherwise.
std::string nearestOption(const std::string& name, Command command);
// Whether some command has an option of that name.
bool isKnownOption(const std::string& name);

// The rows of a group, in table order: the names and argument indented by two, and the
// help from column on, or from the next line when the names reach into it.
std::string optionHelp(HelpGroup group, std::size_t column);

}  // namespace tubeoff::cli
