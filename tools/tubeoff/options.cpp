#include "options.h"

#include <functional>

#include "cli_error.h"
#include "command_words.h"
#include "number_parsing.h"
#include "video_encoding.h"

namespace tubeoff::cli {

namespace {

constexpr std::size_t kMaxPictures = 2;

[[noreturn]] void usageError(const std::string& message) { throw CliError(message, true); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::int32_t wholeNumberIn(const std::string& option, const std::string& text, std::int32_t low, std::int32_t high)
{
    const auto value = parseWholeNumber(text);
    if (!value) usageError(option + ": " + quoted(text) + " is not a whole number");
    if (*value < low || *value > high) {
        usageError(option + ": " + quoted(text) + " is out of range (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")");
    }
    return static_cast<std::int32_t>(*value);
}

struct OptionRule {
    const char* name;        // long form
    const char* shortName;   // or nullptr
    bool takesValue;
    bool forPreview;
    bool forFrame;
    std::function<void(Invocation&, const std::string& option, const std::string& value)> apply;
};

const std::vector<OptionRule>& optionRules()
{
    static const std::vector<OptionRule> rules = {
        {"--output", "-o", true, true, true,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             if (v.empty()) usageError(option + ": empty path");
             (inv.command == Command::Preview ? inv.preview.outDir : inv.frame.out) = v;
         }},
        {"--frames", nullptr, true, true, false,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             inv.preview.frames = wholeNumberIn(option, v, kMinFrames, kMaxFrames);
         }},
        {"--fps", nullptr, true, true, false,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             if (!isPositiveDecimal(v, kMaxFps)) {
                 usageError(option + ": " + quoted(v) +
                            " is not a frame rate (a decimal number above 0, at most 1000)");
             }
             inv.preview.fps = v;
         }},
        {"--video", nullptr, true, true, false,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             if (!containerForPath(v)) usageError(option + ": " + quoted(v) + " must end in .mp4, .webm or .gif");
             inv.preview.video = v;
         }},
        {"--no-video", nullptr, false, true, false,
         [](Invocation& inv, const std::string&, const std::string&) { inv.preview.noVideo = true; }},
        {"--force", nullptr, false, true, false,
         [](Invocation& inv, const std::string&, const std::string&) { inv.preview.force = true; }},
        {"--jobs", nullptr, true, true, false,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             inv.preview.jobs = wholeNumberIn(option, v, 1, kMaxJobs);
         }},
        {"--progress", nullptr, true, false, true,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             const auto value = parseFloat(v);
             if (!value) usageError(option + ": " + quoted(v) + " is not a number");
             inv.frame.progress = *value;
         }},
        {"--size", nullptr, true, true, true,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             inv.common.size = parseSize(v);
             if (!inv.common.size) {
                 usageError(option + ": " + quoted(v) + " is not WIDTHxHEIGHT with sides from 1 to " +
                            std::to_string(pictures::kMaxPictureSide) + " (for example 720x480)");
             }
         }},
        {"--format", nullptr, true, true, true,
         [](Invocation& inv, const std::string& option, const std::string& v) {
             if (v == "png") {
                 inv.common.format = FileFormat::Png;
             } else if (v == "bmp") {
                 inv.common.format = FileFormat::Bmp;
             } else {
                 usageError(option + ": " + quoted(v) + " is not a format (png or bmp)");
             }
         }},
        {"--top-down", nullptr, false, true, true,
         [](Invocation& inv, const std::string&, const std::string&) { inv.common.order = RowOrder::TopDown; }},
        {"--reference", nullptr, false, true, true,
         [](Invocation& inv, const std::string&, const std::string&) { inv.common.renderer = Renderer::Reference; }},
    };
    return rules;
}

const OptionRule* findRule(const std::string& name)
{
    for (const OptionRule& rule : optionRules()) {
        if (name == rule.name || (rule.shortName && name == rule.shortName)) return &rule;
    }
    return nullptr;
}

const char* commandName(Command command) { return command == Command::Preview ? "preview" : "frame"; }

void parseCommandArguments(Invocation& inv, const std::vector<std::string>& args)
{
    const std::string prefix = commandName(inv.command);
    bool progressGiven = false;
    CommandWordHandlers handlers;
    handlers.positional = [&](const std::string& word) {
        if (inv.common.pictures.size() == kMaxPictures) {
            usageError(prefix + ": unexpected argument " + quoted(word) + " (at most two pictures, A and B)");
        }
        inv.common.pictures.push_back(word);
    };
    handlers.takesValue = [&](const std::string& name) {
        const OptionRule* rule = findRule(name);
        if (!rule) usageError(prefix + ": unknown option " + quoted(name));
        const bool applies = inv.command == Command::Preview ? rule->forPreview : rule->forFrame;
        if (!applies) usageError(prefix + ": option " + quoted(name) + " does not apply to this command");
        return rule->takesValue;
    };
    handlers.option = [&](const std::string& name, const std::string& value) {
        const OptionRule* rule = findRule(name);
        rule->apply(inv, name, value);
        if (std::string(rule->name) == "--progress") progressGiven = true;
    };
    if (!readCommandWords(args, prefix, handlers)) {
        inv.command = Command::Help;
        return;
    }
    if (inv.command == Command::Frame) {
        if (!progressGiven) usageError(prefix + ": --progress P is required");
        if (inv.frame.out.empty()) usageError(prefix + ": -o OUT is required");
    }
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& args)
{
    Invocation inv;
    if (args.empty()) usageError("no command given");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") return inv;
    if (first == "--version") {
        if (args.size() > 1) usageError("--version takes no arguments");
        inv.command = Command::Version;
        return inv;
    }
    if (first == "mix") {
        inv.command = Command::Mix;
        inv.mix = parseMixArguments(args);
        return inv;
    }
    if (first == "preview") {
        inv.command = Command::Preview;
    } else if (first == "frame") {
        inv.command = Command::Frame;
    } else if (first.size() > 1 && first[0] == '-') {
        usageError("unknown option " + quoted(first) + " (a command, preview, frame or mix, comes first)");
    } else {
        usageError("unknown command " + quoted(first) + " (preview, frame or mix)");
    }
    parseCommandArguments(inv, args);
    return inv;
}

}  // namespace tubeoff::cli
