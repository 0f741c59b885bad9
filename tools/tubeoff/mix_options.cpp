/*
 * Turns the words of a mix command line into MixOptions. readCommandWords splits the words and
 * calls back: takesValue looks the name up in the rule table, option runs the rule's apply
 * function, and positional collects clip paths. The apply functions convert text with the small
 * parsers above the table and store it in the options. Checks that involve several options wait
 * until the words are read, so their order on the line does not matter. Bad input ends in
 * usageError, which throws.
 */
#include "mix_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "cli_error.h"
#include "command_words.h"
#include "number_parsing.h"
#include "options.h"
#include "time_parsing.h"

namespace tubeoff::cli {

namespace {

constexpr std::int64_t kMostTransitionFrames = 1000000;
constexpr int kMostCrf = 63;
constexpr std::int64_t kMostAudioBitrate = 10000000;
constexpr std::int64_t kMostRateTerm = 1000000;  // numerator and denominator of --fps
constexpr std::size_t kLeastClips = 2;
// Bounds parseDecimal's result: even 1e9 with an M suffix is 1e15, which a double still holds
// exactly.
constexpr double kMostDecimal = 1e9;

// Marked noreturn so that callers such as timeValue may read their optional right after the check.
[[noreturn]] void usageError(const std::string& message) { throw CliError("mix: " + message, true); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// An optionally signed decimal number: digits with an optional fraction.
std::optional<double> parseDecimal(const std::string& text, bool allowSign)
{
    // Starts past a permitted sign, so a sign anywhere else meets the loop's refusal.
    std::size_t i = 0;
    if (allowSign && !text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    bool digits = false;
    bool dot = false;
    for (std::size_t j = i; j < text.size(); ++j) {
        const char c = text[j];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and ".", which have no digit; ".5" and "1." pass.
    if (!digits) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // A long enough run of digits overflows to infinity, hence the finite test.
    if (!std::isfinite(value) || std::fabs(value) > kMostDecimal) return std::nullopt;
    return value;
}

// "25", "29.97" (as 2997/100) or "30000/1001".
std::optional<media::Rational> parseRate(const std::string& text)
{
    // The fraction form is kept as typed, not reduced: "50/2" stays 50/2. Each term is bounded and
    // then the quotient, so "2000000/1001" fails on its numerator.
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const auto num = parseWholeNumber(text.substr(0, slash));
        const auto den = parseWholeNumber(text.substr(slash + 1));
        if (!num || !den || *num < 1 || *den < 1 || *num > kMostRateTerm || *den > kMostRateTerm) return std::nullopt;
        if (static_cast<double>(*num) / static_cast<double>(*den) > kMaxFps) return std::nullopt;
        return media::Rational{*num, *den};
    }
    // The decimal form becomes an exact fraction by dropping the dot and counting the digits after
    // it. "29.97" has fraction "97", so the digits are "2997" and den grows from 1 to 10 to 100;
    // "25" keeps den at 1.
    if (!isPositiveDecimal(text, kMaxFps)) return std::nullopt;
    const std::size_t dot = text.find('.');
    std::string digits = text;
    std::int64_t den = 1;
    if (dot != std::string::npos) {
        const std::string fraction = text.substr(dot + 1);
        constexpr std::size_t kMostFractionDigits = 6;
        // Six digits keep den at 1000000 at most, the same bound that the fraction form has.
        if (fraction.size() > kMostFractionDigits) return std::nullopt;
        digits = text.substr(0, dot) + fraction;
        for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
    }
    // Can still fail for a text padded with zeros beyond the 18 digits that parseWholeNumber
    // takes.
    const auto num = parseWholeNumber(digits);
    if (!num || *num < 1) return std::nullopt;
    return media::Rational{*num, den};
}

// "192k", "1.5M" or "128000" bits per second.
std::optional<std::int64_t> parseBitrate(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    double scale = 1.0;
    std::string number = text;
    const char last = text.back();
    // One trailing letter sets the scale and is removed before the number is read: "1.5M" is 1.5
    // times 1e6, or 1500000. A lone "k" leaves an empty number, which parseDecimal refuses.
    if (last == 'k' || last == 'K') scale = 1e3;
    if (last == 'm' || last == 'M') scale = 1e6;
    if (scale != 1.0) number.pop_back();
    const auto value = parseDecimal(number, false);
    if (!value) return std::nullopt;
    // Rounds to the nearest whole bit, so "0.4" becomes 0 and is refused. The range is checked on
    // the double, before the conversion to an integer could overflow.
    const double bits = std::floor(*value * scale + 0.5);
    if (bits < 1.0 || bits > static_cast<double>(kMostAudioBitrate)) return std::nullopt;
    return static_cast<std::int64_t>(bits);
}

// Both bounds are allowed values. Callers that narrow the result, as --crf and --jobs do, rely on
// high being within the smaller type.
std::int64_t wholeIn(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high)
{
    const auto value = parseWholeNumber(text);
    if (!value || *value < low || *value > high) {
        usageError(option + ": " + quoted(text) + " is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high));
    }
    return *value;
}

// Sets no range of its own: --offset takes what parseTime accepts, while --duration adds its own
// test for values above 0.
double timeValue(const std::string& option, const std::string& text)
{
    const auto value = parseTime(text);
    if (!value) usageError(option + ": " + quoted(text) + " is not a time (" + kTimeForms + ")");
    return *value;
}

// Checks for emptiness alone; whether such a codec, preset or pixel format exists is not known at
// this point.
std::string nameValue(const std::string& option, const std::string& text)
{
    if (text.empty()) usageError(option + ": empty name");
    return text;
}

// One option of the command line. apply also receives the name the option was given by, so that an
// error can quote "-o" or "--output" as the user wrote it. For options without a value it ignores
// both texts.
struct MixOptionRule {
    const char* name;
    const char* shortName;  // or nullptr
    bool takesValue;
    std::function<void(MixOptions&, const std::string& option, const std::string& value)> apply;
};

// The list is built on the first call and kept, so the pointers that findMixRule returns stay
// valid until the program ends. A new option needs one entry here; the help text is separate.
const std::vector<MixOptionRule>& mixOptionRules()
{
    static const std::vector<MixOptionRule> rules = {
        {"--output", "-o", true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             if (v.empty()) usageError(option + ": empty path");
             o.output = v;
         }},
        {"--duration", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             const double value = timeValue(option, v);
             // Written as a negated comparison so that a NaN would be refused too.
             if (!(value > 0.0)) usageError(option + ": " + quoted(v) + " must be above 0 seconds");
             o.settings.duration = value;
         }},
        {"--frames", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.frames = wholeIn(option, v, 2, kMostTransitionFrames);
         }},
        {"--offset", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.offset = timeValue(option, v);
         }},
        {"--fit", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             if (v == "pad") {
                 o.settings.fit = media::Fit::Pad;
             } else if (v == "crop") {
                 o.settings.fit = media::Fit::Crop;
             } else if (v == "stretch") {
                 o.settings.fit = media::Fit::Stretch;
             } else {
                 usageError(option + ": " + quoted(v) + " is not pad, crop or stretch");
             }
         }},
        {"--fps", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.fps = parseRate(v);
             // parseRate's empty result is stored first and tested afterwards; the throw abandons
             // the options, so the cleared field is not used.
             if (!o.settings.fps) {
                 usageError(option + ": " + quoted(v) + " is not a frame rate (25, 29.97 or 30000/1001; above 0, " +
                            "at most 1000)");
             }
         }},
        {"--audio", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             if (v == "follow") {
                 o.settings.audio = media::AudioMode::Follow;
             } else if (v == "crossfade") {
                 o.settings.audio = media::AudioMode::Crossfade;
             } else if (v == "cut") {
                 o.settings.audio = media::AudioMode::Cut;
             } else if (v == "none") {
                 o.settings.audio = media::AudioMode::None;
             } else {
                 usageError(option + ": " + quoted(v) + " is not follow, crossfade, cut or none");
             }
         }},
        {"--vcodec", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.videoCodec = nameValue(option, v);
         }},
        {"--crf", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.crf = static_cast<int>(wholeIn(option, v, 0, kMostCrf));
         }},
        {"--preset", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) { o.settings.preset = nameValue(option, v); }},
        {"--pix-fmt", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.pixelFormat = nameValue(option, v);
         }},
        {"--acodec", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.audioCodec = nameValue(option, v);
         }},
        {"--abitrate", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.settings.audioBitrate = parseBitrate(v);
             if (!o.settings.audioBitrate) {
                 usageError(option + ": " + quoted(v) + " is not a bit rate (such as 192k or 128000, at most 10M)");
             }
         }},
        {"--jobs", nullptr, true,
         [](MixOptions& o, const std::string& option, const std::string& v) {
             o.jobs = static_cast<std::int32_t>(wholeIn(option, v, 1, kMaxJobs));
         }},
        {"--no-autorotate", nullptr, false,
         [](MixOptions& o, const std::string&, const std::string&) { o.settings.autorotate = false; }},
        {"--quiet", "-q", false, [](MixOptions& o, const std::string&, const std::string&) { o.quiet = true; }},
        {"--reference", nullptr, false,
         [](MixOptions& o, const std::string&, const std::string&) { o.settings.renderer = Renderer::Reference; }},
    };
    return rules;
}

// Exact match on the long or the short name; abbreviations are not accepted. Null means an unknown
// name.
const MixOptionRule* findMixRule(const std::string& name)
{
    for (const MixOptionRule& rule : mixOptionRules()) {
        if (name == rule.name || (rule.shortName && name == rule.shortName)) return &rule;
    }
    return nullptr;
}

}  // namespace

// The clips are gathered apart and enter the settings in command-line order once the checks have
// passed.
MixOptions parseMixArguments(const std::vector<std::string>& args)
{
    MixOptions options;
    std::vector<std::string> clips;
    CommandWordHandlers handlers;
    handlers.positional = [&clips](const std::string& word) {
        clips.push_back(word);
    };
    handlers.takesValue = [](const std::string& name) {
        const MixOptionRule* rule = findMixRule(name);
        // Unknown names are stopped here, which the option handler below depends on.
        if (!rule) usageError("unknown option " + quoted(name));
        return rule->takesValue;
    };
    handlers.option = [&options](const std::string& name, const std::string& value) {
        // Reads the rule without a null test, so takesValue must have accepted the name before.
        findMixRule(name)->apply(options, name, value);
    };
    // A false result means that help was asked for. It returns ahead of the checks, so help needs
    // neither clips nor an output.
    if (!readCommandWords(args, "mix", handlers)) {
        options.help = true;
        return options;
    }
    // Two is a minimum: further clips are accepted and passed on.
    if (clips.size() < kLeastClips) usageError("two clips are needed at least, A and B");
    if (options.output.empty()) usageError("-o OUT is required");
    // Both set the transition's length, one in seconds and the other in frames, so neither could
    // be given priority silently.
    if (options.settings.duration && options.settings.frames) usageError("give --duration or --frames, not both");
    for (const std::string& clip : clips) options.settings.clips.push_back(media::ClipRequest{clip, {}, {}});
    return options;
}

}  // namespace tubeoff::cli
