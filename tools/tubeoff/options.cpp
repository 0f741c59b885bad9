/*
 * Turns the argument list into an Invocation. The first word picks the command; the words then go
 * through three handlers that collect positionals, say whether an option takes a value, and run
 * the apply function of the option's table row. Checks that depend on several words wait until all
 * of them are read, so options and clips may come in any order.
 */
#include "options.h"

#include "cli_error.h"
#include "command_words.h"
#include "option_table.h"

namespace tubeoff::cli {

namespace {

constexpr std::size_t kMaxPictures = 2;
constexpr std::size_t kLeastClips = 2;

// Called for preview, frame and mix alone, so the default case stands for mix.
const char* commandName(Command command)
{
    switch (command) {
    case Command::Preview: return "preview";
    case Command::Frame: return "frame";
    default: return "mix";
    }
}

// What the command needs beyond its options, checked once they are all read.
void checkComplete(Invocation& inv, const std::string& command)
{
    if (inv.command == Command::Frame) {
        if (!inv.frame.progressGiven) usageError(command + ": --progress P is required");
        if (inv.frame.out.empty()) usageError(command + ": -o OUT is required");
    }
    if (inv.command == Command::Mix) {
        if (inv.mix.settings.clips.size() < kLeastClips) usageError(command + ": two clips are needed at least, A and B");
        if (inv.mix.output.empty()) usageError(command + ": -o OUT is required");
        if (inv.mix.settings.duration && inv.mix.settings.frames) {
            usageError(command + ": give --duration or --frames, not both");
        }
        std::vector<media::ClipRequest>& clips = inv.mix.settings.clips;
        // The two lists hold the same type, so the address of the list tells in points from out
        // points. Points are applied in list order, and a later one for the same clip replaces the
        // earlier.
        for (const auto* points : {&inv.mix.ins, &inv.mix.outs}) {
            const bool in = points == &inv.mix.ins;
            for (const ClipPoint& point : *points) {
                if (point.clip > static_cast<std::int64_t>(clips.size())) {
                    usageError(command + ": " + (in ? "--in " : "--out ") + std::to_string(point.clip) +
                               ": there are " + std::to_string(clips.size()) + " clips");
                }
                // clipPoint has refused numbers below 1 and the check above those past the end, so
                // the index is valid: with three clips, 3 maps to index 2 and 4 is an error.
                media::ClipRequest& clip = clips[static_cast<std::size_t>(point.clip - 1)];
                (in ? clip.in : clip.out) = point.seconds;
            }
        }
    }
}

void parseCommandArguments(Invocation& inv, const std::vector<std::string>& args)
{
    const std::string command = commandName(inv.command);
    CommandWordHandlers handlers;
    handlers.positional = [&](const std::string& word) {
        if (inv.command == Command::Mix) {
            // The in and out points start empty and are filled in by checkComplete.
            inv.mix.settings.clips.push_back(media::ClipRequest{word, {}, {}});
            return;
        }
        if (inv.common.pictures.size() == kMaxPictures) {
            usageError(command + ": unexpected argument " + quoted(word) + " (at most two pictures, A and B)");
        }
        inv.common.pictures.push_back(word);
    };
    handlers.takesValue = [&](const std::string& name) {
        const OptionRow* row = findOption(name, inv.command);
        // A name that belongs to another command is reported as such before any spelling
        // suggestion is tried.
        if (!row && isKnownOption(name)) {
            usageError(command + ": option " + quoted(name) + " does not apply to this command");
        }
        if (!row) {
            const std::string nearest = nearestOption(name, inv.command);
            usageError(command + ": unknown option " + quoted(name) +
                       (nearest.empty() ? std::string() : " (did you mean " + nearest + "?)"));
        }
        return row->argument != nullptr;
    };
    handlers.option = [&](const std::string& name, const std::string& value) {
        // Dereferences the row unchecked, so takesValue must have accepted the name first.
        // OptionValue holds references to these strings, valid for this call; apply must copy
        // whatever it keeps.
        findOption(name, inv.command)->apply(inv, OptionValue{command, name, value});
    };
    // A false result means help was asked for. Returning before checkComplete lets "mix --help"
    // work without clips or an output.
    if (!readCommandWords(args, command, handlers)) {
        if (inv.command == Command::Mix) {
            inv.mix.help = true;
        } else {
            inv.command = Command::Help;
        }
        return;
    }
    checkComplete(inv, command);
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& args)
{
    Invocation inv;
    if (args.empty()) usageError("no command given");
    const std::string& first = args[0];
    // A fresh Invocation already holds Command::Help, so it is returned as it is, and any words
    // after this one are ignored.
    if (first == "--help" || first == "-h" || first == "help") return inv;
    if (first == "--version") {
        if (args.size() > 1) usageError("--version takes no arguments");
        inv.command = Command::Version;
        return inv;
    }
    if (first == "preview") {
        inv.command = Command::Preview;
    } else if (first == "frame") {
        inv.command = Command::Frame;
    } else if (first == "mix") {
        // A lone "-" is too short for the option branch below and is reported as an unknown
        // command.
        inv.command = Command::Mix;
    } else if (first.size() > 1 && first[0] == '-') {
        usageError("unknown option " + quoted(first) + " (a command, preview, frame or mix, comes first)");
    } else {
        usageError("unknown command " + quoted(first) + " (preview, frame or mix)");
    }
    // Passes the whole list on, command word included.
    parseCommandArguments(inv, args);
    return inv;
}

}  // namespace tubeoff::cli
