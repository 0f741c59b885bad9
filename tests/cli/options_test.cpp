// Command-line parsing: numbers read whole or rejected, options reach their settings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>
#include <limits>

#include "cli_error.h"
#include "number_parsing.h"
#include "option_table.h"
#include "options.h"
#include "time_parsing.h"
#include "tubeoff/float_bits.h"

namespace tubeoff::cli {
namespace {

// A value beyond float's range is still read: 1e39 lies above the largest float, about 3.4e38, and
// gives infinity, while -1e-50 gives a zero that keeps its sign. 0.99999999 gives 1 because the
// next float below 1 is about 0.99999994, which is farther away.
TEST(ParseFloat, ReadsEveryFloatSpellingExactly)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"0", 0.0f},         {"-0", -0.0f},     {"0.17", 0.17f},       {"+1", 1.0f},
        {"0x1.6p-3", 0.171875f}, {"1e-3", 0.001f}, {"inf", inf},      {"-Infinity", -inf},
        {"1e39", inf},       {"-1e39", -inf},   {"1e-50", 0.0f},       {"-1e-50", -0.0f},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},        {"0.99999999", 1.0f},
    };
    for (const auto& c : cases) {
        const auto value = parseFloat(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        // Compared by bits because 0.0f == -0.0f holds, so a plain comparison would let a lost
        // sign through.
        EXPECT_EQ(bitsOfFloat(*value), bitsOfFloat(c.expected)) << c.text;
    }
    // NaN stands apart from the table: it has many bit patterns and compares unequal even to
    // itself, so isnan is the test.
    for (const char* text : {"nan", "NAN", "-nan"}) {
        const auto value = parseFloat(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(std::isnan(*value)) << text;
    }
}

TEST(ParseFloat, RejectsMalformedText)
{
    // The text has to be a number from its first character to its last. The C function strtof
    // would skip the space in " 0.5" and read 0.5 from "0.5x", leaving the x behind.
    for (const char* text : {"", " 0.5", "0.5 ", "0.5x", "x", ".", "1e", "0,5", "--1", "nanx", "0x", "1/2"}) {
        EXPECT_FALSE(parseFloat(text).has_value()) << "'" << text << "'";
    }
}

TEST(ParseNumbers, WholeNumbersSizesAndRates)
{
    EXPECT_EQ(parseWholeNumber("0"), 0);
    EXPECT_EQ(parseWholeNumber("007"), 7);
    EXPECT_EQ(parseWholeNumber("999999999999999999"), 999999999999999999);
    // Nineteen nines exceed the largest signed 64-bit value, 9223372036854775807, so overflow has
    // to give no value instead of a wrapped one. The eighteen nines above still fit.
    for (const char* text : {"", "-1", "+1", "1.0", "1e3", " 1", "9999999999999999999"}) {
        EXPECT_FALSE(parseWholeNumber(text).has_value()) << text;
    }

    const auto size = parseSize("720x480");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 720);
    EXPECT_EQ(size->height, 480);
    EXPECT_TRUE(parseSize("1x16384").has_value());
    // Each side runs from 1 to 16384, so 16385x1 is one past the end, and the separator is a
    // lower-case x between exactly two numbers.
    for (const char* text : {"720", "720x", "x480", "0x1", "1x0", "16385x1", "720X480", "-1x5", "2x2x2", "720 x480"}) {
        EXPECT_FALSE(parseSize(text).has_value()) << text;
    }

    // The limit itself is accepted: 1000 passes and 1000.5 does not. A decimal point needs digits
    // on both sides, and signs and exponents are refused.
    for (const char* text : {"25", "29.97", "0.5", "1000"}) EXPECT_TRUE(isPositiveDecimal(text, 1000.0)) << text;
    for (const char* text : {"0", "0.0", "1000.5", "-1", "1e2", ".5", "5.", "inf", "nan", "", "2,5"}) {
        EXPECT_FALSE(isPositiveDecimal(text, 1000.0)) << text;
    }
}

// Counts from the first nonzero digit up to an exponent. 0.00502 gives 3, because the zeros before
// the 5 are skipped and the one after it counts; 1e-05 gives 1, and a text of zeros gives 0.
int significantDigits(const std::string& text)
{
    int digits = 0;
    for (char c : text) {
        if (c == 'e') break;
        if (c >= '1' && c <= '9') ++digits;
        if (c == '0' && digits > 0) ++digits;
    }
    return digits;
}

// Each accepted time as FFmpeg's av_parse_time reads it as a duration, in microseconds.
TEST(ParseTime, ReadsBothOfFfmpegsDurationFormsToTheMicrosecond)
{
    // The two forms are colon-separated fields and a number of seconds with an optional s, ms or
    // us. Digits below a microsecond are cut, not rounded: 5.1234567 gives 5123456 and 1.5us gives
    // 1. A minus applies to the whole time, so -1:00 is minus sixty seconds.
    const struct {
        const char* text;
        std::int64_t micro;
    } accepted[] = {
        {"00:00:05", 5000000},   {"1:05.5", 65500000},     {"2s", 2000000},          {"500ms", 500000},
        {"1.5", 1500000},        {"-1:00", -60000000},     {"123:00:00", 442800000000}, {"1.", 1000000},
        {"5.1234567", 5123456},  {"1.5ms", 1500},          {"1.5us", 1},             {"1:5", 65000000},
        {"01:02:03", 3723000000}, {"1:2:3", 3723000000},   {"-2.5s", -2500000},      {"0", 0},
        {"007", 7000000},        {"90", 90000000},
    };
    // Comparing with an optional makes a refused text fail the check without an empty value being
    // read.
    for (const auto& c : accepted) {
        EXPECT_EQ(parseTimeMicroseconds(c.text), std::optional<std::int64_t>(c.micro)) << c.text;
    }
    // The same reading in seconds; 65.5 is exact in binary, so equality is a fair test.
    EXPECT_EQ(parseTime("1:05.5"), std::optional<double>(65.5));
    // Refused by FFmpeg too; and "+5", " 5", "--5", "1:05s", which its number reading lets
    // through although neither form has them.
    for (const char* text : {"1:60", ".5", "1::2", "2m", "1:02:03:04", "00:60", "100:00", "007:00", "-", "", "5 ",
                             "1e3", "0x10", "12345678901:00:00", "+5", " 5", "--5", "1:05s", "1000000001"}) {
        // With two fields the first is minutes, of at most two digits and below 60. So 100:00 and
        // 007:00 are refused, although 123:00:00, whose first field is hours, and a plain 007 are
        // accepted.
        EXPECT_FALSE(parseTimeMicroseconds(text).has_value()) << "'" << text << "'";
    }
}

TEST(ShortestText, ReadsBackAsTheSameFloat)
{
    EXPECT_EQ(shortestText(0.0f), "0");
    EXPECT_EQ(shortestText(1.0f), "1");
    EXPECT_EQ(shortestText(0.5f), "0.5");
    EXPECT_EQ(shortestText(0.17f), "0.17");
    EXPECT_EQ(shortestText(-0.0f), "-0");
    // Dividing by 999 yields many fractions with no short decimal form. The range meets 1 at i =
    // 999 and ends just above it, at about 1.001.
    for (int i = 0; i <= 1000; ++i) {
        const float value = static_cast<float>(static_cast<double>(i) / 999.0);
        const std::string text = shortestText(value);
        EXPECT_EQ(bitsOfFloat(std::strtof(text.c_str(), nullptr)), bitsOfFloat(value)) << text;
        // One significant digit fewer no longer reads back.
        const int digits = significantDigits(text);
        // A one-digit text has nothing to drop: printf takes a %g precision of 0 as 1, so the same
        // digit would come back and the check would fail.
        if (digits > 1) {
            char shorter[512];
            std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, static_cast<double>(value));
            EXPECT_NE(bitsOfFloat(std::strtof(shorter, nullptr)), bitsOfFloat(value)) << text << " " << shorter;
        }
    }
}

// The list starts with the command, or an option such as --help, and holds no program name.
Invocation parse(std::vector<std::string> args) { return parseCommandLine(args); }

// The usage error the command line gets; empty, and a failure, when it is accepted.
std::string refusal(const std::vector<std::string>& args)
{
    // An exception of another type passes through here and fails the test that called.
    try {
        parse(args);
    } catch (const CliError& error) {
        EXPECT_TRUE(error.usage()) << error.what();
        return error.what();
    }
    // ADD_FAILURE records the failure and carries on, so the function still returns a text for the
    // caller's own checks.
    ADD_FAILURE() << "accepted: " << ::testing::PrintToString(args);
    return "";
}

TEST(CommandLine, OptionsReachTheirSettings)
{
    // Values are given both as --name=value and as the next argument, and pictures stand among the
    // options. After the bare -- a leading minus no longer marks an option, so -b.png is a
    // picture.
    const Invocation preview = parse({"preview", "a.png", "--frames=12", "--fps", "29.97", "--jobs", "3", "-o",
                                      "dir", "--size", "64x48", "--top-down", "--format", "bmp", "--reference",
                                      "--video", "v.webm", "--", "-b.png"});
    EXPECT_EQ(preview.command, Command::Preview);
    EXPECT_EQ(preview.common.pictures, (std::vector<std::string>{"a.png", "-b.png"}));
    EXPECT_EQ(preview.preview.frames, 12);
    // The rate is kept as the text that was typed, not as a number.
    EXPECT_EQ(preview.preview.fps, "29.97");
    EXPECT_EQ(preview.preview.jobs, 3);
    EXPECT_EQ(preview.preview.outDir, "dir");
    EXPECT_EQ(preview.common.size->width, 64);
    EXPECT_EQ(preview.common.size->height, 48);
    EXPECT_EQ(preview.common.order, RowOrder::TopDown);
    EXPECT_EQ(preview.common.format, FileFormat::Bmp);
    EXPECT_EQ(preview.common.renderer, Renderer::Reference);
    EXPECT_EQ(preview.preview.video, "v.webm");

    const Invocation defaults = parse({"preview"});
    EXPECT_EQ(defaults.preview.frames, 50);
    EXPECT_EQ(defaults.preview.fps, "25");
    EXPECT_EQ(defaults.preview.outDir, "tubeoff-preview");
    EXPECT_EQ(defaults.common.order, RowOrder::BottomUp);
    EXPECT_EQ(defaults.common.renderer, Renderer::Fast);
    // Size and format stay empty when not given, so an absent option can be told from a chosen
    // value.
    EXPECT_FALSE(defaults.common.size.has_value());
    EXPECT_FALSE(defaults.common.format.has_value());

    const Invocation frame = parse({"frame", "--progress=-0", "--output=f.bmp", "x.jpg", "y.bmp"});
    EXPECT_EQ(frame.command, Command::Frame);
    // Bits again, to see that the minus of -0 survives the way from the option to the setting.
    EXPECT_EQ(bitsOfFloat(frame.frame.progress), bitsOfFloat(-0.0f));
    EXPECT_EQ(frame.frame.out, "f.bmp");
    EXPECT_EQ(frame.common.pictures.size(), 2u);

    EXPECT_EQ(parse({"--help"}).command, Command::Help);
    // Arguments are read from left to right and -h ends the reading, so the unknown option after
    // it is not reported. In the errors test below, --bogus comes before -h and is refused.
    EXPECT_EQ(parse({"preview", "-h", "--bogus"}).command, Command::Help);
    EXPECT_EQ(parse({"--version"}).command, Command::Version);
}

TEST(CommandLine, ErrorsAreUsageErrorsNamingTheOption)
{
    // An option that exists but belongs to another command gets a message of its own, "does not
    // apply", apart from the one for an unknown option. 1001 is one past the top of the range for
    // --frames.
    const struct {
        std::vector<std::string> args;
        const char* part;
    } cases[] = {
        {{"frame", "--bogus", "-h"}, "'--bogus'"},
        {{"--version", "x"}, "--version"},
        {{"-x"}, "'-x'"},
        {{"preview", "--frames", "1001"}, "--frames: '1001' is out of range (2 to 1000)"},
        {{"preview", "--output="}, "--output: empty path"},
        {{"preview", "--jobs", "257"}, "--jobs: '257'"},
        {{"preview", "--no-video=1"}, "'--no-video' takes no value"},
        {{"frame", "--progress", "1", "-o", "x", "--jobs", "2"}, "'--jobs' does not apply"},
        {{"preview", "--progress", "1"}, "'--progress' does not apply"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.args);
        EXPECT_NE(message.find(c.part), std::string::npos) << message;
    }
}

TEST(CommandLine, MixOptionsReachTheirSettingsAndNameTheCommandInErrors)
{
    // The rate becomes an exact fraction, 29.97 giving 2997/100, and M stands for a million, so
    // 1.5M is 1500000. A crf of 0 is the lowest value in its range and has to arrive as given.
    const Invocation mix = parse({"mix", "a.mkv", "b.mkv", "c.png", "-q", "-o", "out.mkv", "--fit=crop", "--audio",
                                  "cut", "--fps", "29.97", "--abitrate", "1.5M", "--crf", "0", "--jobs", "2"});
    EXPECT_EQ(mix.command, Command::Mix);
    EXPECT_TRUE(mix.mix.quiet);
    EXPECT_EQ(mix.mix.output, "out.mkv");
    // Fatal on a wrong count, since indexing clips[2] in a shorter vector would be undefined.
    ASSERT_EQ(mix.mix.settings.clips.size(), 3u);
    EXPECT_EQ(mix.mix.settings.clips[2].path, "c.png");
    EXPECT_EQ(mix.mix.settings.fit, media::Fit::Crop);
    EXPECT_EQ(mix.mix.settings.audio, media::AudioMode::Cut);
    ASSERT_TRUE(mix.mix.settings.fps.has_value());
    EXPECT_EQ(mix.mix.settings.fps->num, 2997);
    EXPECT_EQ(mix.mix.settings.fps->den, 100);
    EXPECT_EQ(mix.mix.settings.audioBitrate, 1500000);
    EXPECT_EQ(mix.mix.settings.crf, 0);
    EXPECT_EQ(mix.mix.jobs, 2);
    // Help is accepted without clips or an output, although a mix of one clip is refused below. It
    // sets a flag in the mix settings, whereas a bare --help yields Command::Help.
    EXPECT_TRUE(parse({"mix", "--help"}).mix.help);

    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"mix", "a", "b", "-o", "x", "--crf", "64"}, "mix: --crf: '64' is out of range (0 to 63)"},
        {{"mix", "a", "b", "-o", "x", "--top-down"}, "mix: option '--top-down' does not apply to this command"},
        {{"mix", "a", "b", "-o", "x", "--colour"}, "mix: unknown option '--colour'"},
        {{"mix", "a", "b", "-o", "x", "--fit", "fill"}, "mix: --fit: 'fill' is not pad, crop or stretch"},
        {{"mix", "a", "-o", "x"}, "mix: two clips are needed at least, A and B"},
        {{"preview", "--fit", "pad"}, "preview: option '--fit' does not apply to this command"},
        {{"preview", "--format", "gif"}, "preview: --format: 'gif' is not a format (png or bmp)"},
        {{"frame", "-o", "x", "--progress", "half"}, "frame: --progress: 'half' is not a number"},
    };
    // The whole message is compared, including the command name at its front.
    for (const auto& c : refused) EXPECT_EQ(refusal(c.args), c.message);
}

TEST(CommandLine, MixPartsOutputsAndOverwritingReachTheirSettings)
{
    // Clips are numbered from 1 in the order they are given, wherever the option stands: --in
    // 2=1:05 comes before b.mkv has been read, and --in 1=500ms comes after it. In --out=2=80 the
    // first equals sign ends the option name, which leaves 2=80 as the value.
    const Invocation mix = parse({"mix", "a.mkv", "--in", "2=1:05", "b.mkv", "--out=2=80", "--in", "1=500ms", "c.png",
                                  "-o", "-", "--still-duration", "3s", "--format", "nut", "--vbitrate", "4M",
                                  "--maxrate", "6M", "--bufsize", "8M", "-v", "-n"});
    const std::vector<media::ClipRequest>& clips = mix.mix.settings.clips;
    ASSERT_EQ(clips.size(), 3u);
    // Times are stored in seconds, so clip 1's 500ms becomes 0.5 at index 0.
    EXPECT_EQ(clips[0].in, std::optional<double>(0.5));
    EXPECT_FALSE(clips[0].out.has_value());
    EXPECT_EQ(clips[1].in, std::optional<double>(65.0));
    EXPECT_EQ(clips[1].out, std::optional<double>(80.0));
    EXPECT_FALSE(clips[2].in.has_value());
    EXPECT_EQ(mix.mix.settings.stillDuration, std::optional<double>(3.0));
    EXPECT_EQ(mix.mix.settings.format, std::optional<std::string>("nut"));
    EXPECT_EQ(mix.mix.settings.videoBitrate, std::optional<std::int64_t>(4000000));
    EXPECT_EQ(mix.mix.settings.maxRate, std::optional<std::int64_t>(6000000));
    EXPECT_EQ(mix.mix.settings.bufferSize, std::optional<std::int64_t>(8000000));
    EXPECT_TRUE(mix.mix.settings.verbose);
    EXPECT_TRUE(mix.mix.noOverwrite);
    // The last of -y and -n counts, for every command.
    EXPECT_FALSE(parse({"mix", "a", "b", "-o", "x", "-n", "--overwrite"}).mix.noOverwrite);
    // The long and short spellings set the same flag, which lives in the common settings for frame
    // and preview and in the mix settings for mix.
    EXPECT_TRUE(parse({"frame", "--progress", "0", "-o", "x", "-y", "--no-overwrite"}).common.noOverwrite);
    EXPECT_TRUE(parse({"preview", "-n"}).common.noOverwrite);

    // Clip 0 breaks the N=T form because numbering starts at 1, while 3=1 is well formed and fails
    // against the two clips given. A time of -2 can be read but lies before the clip's start; 1:75
    // is no time, as its seconds reach 60.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"mix", "a", "b", "-o", "x", "--in", "3=1"}, "mix: --in 3: there are 2 clips"},
        {{"mix", "a", "b", "-o", "x", "--out", "b=1"}, "mix: --out: 'b=1' is not N=T"},
        {{"mix", "a", "b", "-o", "x", "--in", "0=1"}, "mix: --in: '0=1' is not N=T"},
        {{"mix", "a", "b", "-o", "x", "--in", "1=-2"}, "mix: --in: '1=-2' is before the clip's start"},
        {{"mix", "a", "b", "-o", "x", "--in", "1=1:75"}, "mix: --in: '1=1:75' does not end in a time"},
        {{"mix", "a", "b", "-o", "x", "--duraton", "2"}, "mix: unknown option '--duraton' (did you mean --duration?)"},
        {{"mix", "a", "b", "-o", "x", "--stil-duration", "2"},
         "mix: unknown option '--stil-duration' (did you mean --still-duration?)"},
        {{"frame", "--progres", "0.5"}, "frame: unknown option '--progres' (did you mean --progress?)"},
    };
    for (const auto& c : refused) {
        const std::string message = refusal(c.args);
        // A search allowed to match at position 0 alone tests how the message begins, so more text
        // may follow.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

// The help pages and the parser share one table: every option a command takes is on
// its page, and every option line of a page is one its command takes.
TEST(CommandLine, HelpShowsExactlyTheOptionsEachCommandTakes)
{
    const struct {
        std::string page;
        std::vector<Command> commands;
    } pages[] = {
        {usageText(), {Command::Preview, Command::Frame}},
        {mixUsageText(), {Command::Mix}},
    };
    // Preview and frame share one page, so an option belongs on it when either command takes it.
    for (const auto& p : pages) {
        for (const OptionRow& row : optionTable()) {
            for (const Command command : p.commands) {
                // Rows are compared by address, so a row is checked just for the commands whose
                // lookup of its name ends at that very row. This needs optionTable and findOption
                // to use the same stored rows; with copies, each row would be skipped and nothing
                // checked.
                if (findOption(row.name, command) != &row) continue;
                // The newline and two spaces tie the match to the start of an option line, so a
                // mention in running text does not count.
                std::string line = "\n  ";
                if (row.shortName) line += std::string(row.shortName) + ", ";
                line += row.name;
                if (row.argument) line += std::string(" ") + row.argument;
                EXPECT_NE(p.page.find(line), std::string::npos) << row.name;
            }
        }
        for (std::size_t at = p.page.find("\n  -"); at != std::string::npos; at = p.page.find("\n  -", at + 1)) {
            // Skips the newline and two spaces to land on the minus. The name ends at a space,
            // comma or newline, so a line starting with a short name looks up that one. If none
            // follows, substr stops at the end of the page.
            const std::size_t start = at + 3;
            const std::string name = p.page.substr(start, p.page.find_first_of(" ,\n", start) - start);
            bool taken = false;
            for (const Command command : p.commands) taken = taken || findOption(name, command) != nullptr;
            EXPECT_TRUE(taken) << name;
        }
    }
}

#ifdef TUBEOFF_MANUAL_PAGE
// The manual page holds every option of every command, mix's included, as help2man
// writes them (a minus as "\-").
TEST(ManualPage, HoldsEveryOptionOfEveryCommand)
{
    std::ifstream file(TUBEOFF_MANUAL_PAGE);
    ASSERT_TRUE(file.good()) << TUBEOFF_MANUAL_PAGE;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("MIX COMMAND"), std::string::npos);
    for (const OptionRow& row : optionTable()) {
        std::string roff;
        // Escapes each minus on its own, so --fit is looked for as \-\-fit.
        for (const char* c = row.name; *c != '\0'; ++c) roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(page.find(roff), std::string::npos) << row.name;
    }
}
#endif

}  // namespace
}  // namespace tubeoff::cli
