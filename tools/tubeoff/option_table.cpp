/*
 * Describes the options of preview, frame and mix in one table and answers questions about it. A
 * row joins an option's names, the commands that take it, its help and a function that stores its
 * value in the Invocation. findOption picks the row for a command, isKnownOption and nearestOption
 * help to explain a name that was not found, and optionHelp prints a group's rows, so parsing and
 * help draw on the same rows. The table is built on first use and does not change afterwards.
 */
#include "option_table.h"

#include <algorithm>

#include "option_values.h"
#include "video_encoding.h"

namespace tubeoff::cli {

namespace {

// The upper limit for mix's --frames alone; preview's --frames is held to kMaxFrames.
constexpr std::int64_t kMostTransitionFrames = 1000000;
// The help of --crf spells this number out, so the two have to be changed together.
constexpr int kMostCrf = 63;

// For rows that preview and frame share: a row belongs to each command whose bit is set.
constexpr unsigned kPictureCommands = kPreviewCommand | kFrameCommand;

// Translates a command into its bit in a row's mask. Any other command gives 0, which matches no
// row, so findOption and nearestOption find nothing for it.
unsigned commandBit(Command command)
{
    switch (command) {
    case Command::Preview: return kPreviewCommand;
    case Command::Frame: return kFrameCommand;
    case Command::Mix: return kMixCommand;
    default: return 0;
    }
}

// Sets the flag for the picture commands and for mix, because rows of both kinds point to this one
// function and it is not told which command is running.
void refuseOverwriting(Invocation& inv, const OptionValue&)
{
    inv.common.noOverwrite = true;
    inv.mix.noOverwrite = true;
}

// Clears what refuseOverwriting sets, so of -y and -n the one applied last decides.
void allowOverwriting(Invocation& inv, const OptionValue&)
{
    inv.common.noOverwrite = false;
    inv.mix.noOverwrite = false;
}

// Shared by the picture row and the mix row of the option, which thereby read the same in both
// help groups.
constexpr const char* kOverwriteHelp = "write over an output that exists (the default)";
constexpr const char* kNoOverwriteHelp = "refuse to write over an output that exists (exit code 2)";

// Builds the rows. One name may stand in several rows with different meanings: --format picks a
// frame file type for preview and frame but a container for mix. What must stay unique is a name
// within one command, since findOption returns the first match. Most of the functions overwrite a
// field, so a repeated option keeps its last value, whereas --in and --out append to a list, one
// entry for each clip point.
std::vector<OptionRow> makeTable()
{
    using V = const OptionValue&;
    // Row order is also the order within a help group. A null argument marks an option that takes
    // no value, and a line break in a help text marks where optionHelp starts an indented line.
    return {
        // preview
        {"--output", "-o", "DIR", kPreviewCommand, HelpGroup::Preview,
         "output folder (default tubeoff-preview), created if missing",
         [](Invocation& inv, V v) { inv.preview.outDir = pathValue(v); }},
        {"--frames", nullptr, "N", kPreviewCommand, HelpGroup::Preview, "number of frames, 2 to 1000 (default 50)",
         [](Invocation& inv, V v) { inv.preview.frames = wholeNumberIn(v, kMinFrames, kMaxFrames); }},
        {"--fps", nullptr, "F", kPreviewCommand, HelpGroup::Preview, "frame rate of the video (default 25)",
         [](Invocation& inv, V v) { inv.preview.fps = decimalRate(v); }},
        {"--video", nullptr, "FILE", kPreviewCommand, HelpGroup::Preview,
         "video file instead of DIR/preview.mp4 (a path from the\n"
         "current folder); .mp4, .webm, .gif, .mkv, .nut or .ts picks\n"
         "the container; - for standard output with --video-format;\n"
         "needs ffmpeg on PATH",
         [](Invocation& inv, V v) {
             // "-" passes without an extension, since standard output has no name to pick a
             // container from; --video-format serves that case.
             if (v.text != "-" && !containerForPath(v.text)) v.refuse("must end in .mp4, .webm, .gif, .mkv, .nut or .ts");
             inv.preview.video = v.text;
         }},
        {"--video-format", nullptr, "NAME", kPreviewCommand, HelpGroup::Preview,
         "the video's container for --video -: matroska, webm, nut or\n"
         "mpegts (containers written without going back)",
         [](Invocation& inv, V v) {
             // Narrower than the extensions that --video takes: .mp4 and .gif have no counterpart
             // among the names in the help.
             if (!streamingContainerNamed(v.text)) v.refuse(std::string("is not ") + kStreamingContainers);
             inv.preview.videoFormat = v.text;
         }},
        {"--no-video", nullptr, nullptr, kPreviewCommand, HelpGroup::Preview, "write no video",
         [](Invocation& inv, V) { inv.preview.noVideo = true; }},
        {"--jobs", nullptr, "N", kPreviewCommand, HelpGroup::Preview,
         "frames rendered at once (default: one per processor tubeoff\n"
         "may run on; fewer when the frames would not fit in 3/4 of the\n"
         "available memory)",
         [](Invocation& inv, V v) { inv.preview.jobs = wholeNumberIn(v, 1, kMaxJobs); }},
        {"--force", nullptr, nullptr, kPreviewCommand, HelpGroup::Preview,
         "write into a folder that holds other files: they are kept,\n"
         "and the preview's files are moved in one by one",
         [](Invocation& inv, V) { inv.preview.force = true; }},

        // frame
        {"--progress", nullptr, "P", kFrameCommand, HelpGroup::Frame,
         "transition position as a 32-bit float; 0 is clip A, 1 clip B;\n"
         "nan, -0, inf and values outside 0..1 are rendered as the\n"
         "effect renders them",
         [](Invocation& inv, V v) {
             inv.frame.progress = floatNumber(v);
             // A flag of its own, because 0, nan and any other float are valid positions and none
             // could stand for "not given".
             inv.frame.progressGiven = true;
         }},
        {"--output", "-o", "OUT", kFrameCommand, HelpGroup::Frame,
         "output file; a symbolic link is followed, a device or FIFO\n"
         "written as a stream, - is standard output",
         [](Invocation& inv, V v) { inv.frame.out = pathValue(v); }},

        // preview and frame
        {"--size", nullptr, "WxH", kPictureCommands, HelpGroup::Common, "output size instead of A's",
         [](Invocation& inv, V v) { inv.common.size = pictureSize(v); }},
        {"--format", nullptr, "png|bmp", kPictureCommands, HelpGroup::Common,
         "frame files as PNG (default) or as 24-bit BMP whose pixel\n"
         "array is the frame memory byte for byte; frame takes BMP when\n"
         "OUT ends in .bmp",
         [](Invocation& inv, V v) {
             // Each accepted word is paired with its value here, and the text after the pairs
             // words the refusal, so a new format means changing both.
             inv.common.format = choiceOf<FileFormat>(v, {{"png", FileFormat::Png}, {"bmp", FileFormat::Bmp}},
                                          "is not a format (png or bmp)");
         }},
        {"--top-down", nullptr, nullptr, kPictureCommands, HelpGroup::Common,
         "lay frame row 0 at the picture's top line instead of its\n"
         "bottom line (BMP frames then get a negative height)",
         [](Invocation& inv, V) { inv.common.order = RowOrder::TopDown; }},
        {"--reference", nullptr, nullptr, kPictureCommands, HelpGroup::Common,
         "render with the straightforward per-pixel formulas instead\n"
         "of the optimised renderer (same bytes, slower)",
         [](Invocation& inv, V) { inv.common.renderer = Renderer::Reference; }},

        {"--overwrite", "-y", nullptr, kPictureCommands, HelpGroup::Common, kOverwriteHelp, allowOverwriting},
        {"--no-overwrite", "-n", nullptr, kPictureCommands, HelpGroup::Common, kNoOverwriteHelp, refuseOverwriting},

        // mix: timing
        {"--duration", nullptr, "SECONDS", kMixCommand, HelpGroup::Timing, "length of the transition (default 2)",
         [](Invocation& inv, V v) { inv.mix.settings.duration = positiveTime(v); }},
        {"--frames", nullptr, "N", kMixCommand, HelpGroup::Timing,
         "length of the transition in frames instead, at least 2",
         [](Invocation& inv, V v) { inv.mix.settings.frames = wholeNumberIn(v, kMinFrames, kMostTransitionFrames); }},
        {"--offset", nullptr, "T", kMixCommand, HelpGroup::Timing,
         "where in A the transition starts, in seconds from A's start;\n"
         "negative counts back from A's end (default: A's end minus the\n"
         "duration, so that A ends where the transition ends)",
         [](Invocation& inv, V v) { inv.mix.settings.offset = timeValue(v); }},
        {"--in", nullptr, "N=T", kMixCommand, HelpGroup::Timing,
         "clip N (1 for the first) starts at its time T instead of\n"
         "its start; give it for each clip to cut",
         [](Invocation& inv, V v) { inv.mix.ins.push_back(clipPoint(v)); }},
        {"--out", nullptr, "N=T", kMixCommand, HelpGroup::Timing, "clip N ends at its time T instead of its end",
         [](Invocation& inv, V v) { inv.mix.outs.push_back(clipPoint(v)); }},
        {"--still-duration", nullptr, "T", kMixCommand, HelpGroup::Timing,
         "how long a still picture (PNG, JPEG, BMP) given as a clip\n"
         "lasts (default the transition's length plus 1 s)",
         [](Invocation& inv, V v) { inv.mix.settings.stillDuration = positiveTime(v); }},
        {"--fps", nullptr, "R", kMixCommand, HelpGroup::Timing,
         "the output's constant frame rate, as 25, 29.97 or 30000/1001\n"
         "(default: A's)",
         [](Invocation& inv, V v) { inv.mix.settings.fps = frameRate(v); }},

        // mix: picture
        {"--fit", nullptr, "pad|crop|stretch", kMixCommand, HelpGroup::Picture,
         "how B is brought to A's size and pixel aspect: inside with\n"
         "black bars, filling the frame and cut to it, or stretched\n"
         "(default pad)",
         [](Invocation& inv, V v) {
             // The words repeat the row's argument text, which is what the help shows, so the two
             // lists must agree.
             inv.mix.settings.fit = choiceOf<media::Fit>(
                 v, {{"pad", media::Fit::Pad}, {"crop", media::Fit::Crop}, {"stretch", media::Fit::Stretch}},
                 "is not pad, crop or stretch");
         }},
        {"--no-autorotate", nullptr, nullptr, kMixCommand, HelpGroup::Picture,
         "keep each clip's stored orientation (by default a clip\n"
         "with a display matrix or rotate tag is turned upright,\n"
         "as players show it)",
         [](Invocation& inv, V) { inv.mix.settings.autorotate = false; }},

        // mix: sound
        {"--audio", nullptr, "follow|crossfade|cut|none", kMixCommand, HelpGroup::Sound,
         "follow: A fades out over the collapse, silence through the\n"
         "dark pause, B fades in over the warm-up; crossfade: equal\n"
         "power over the whole transition; cut: A until the middle of\n"
         "the transition, B from there; none: no sound (default follow)",
         [](Invocation& inv, V v) {
             // Stores the mode alone; the fades and cuts that the help describes are carried out
             // elsewhere.
             inv.mix.settings.audio = choiceOf<media::AudioMode>(v,
                                               {{"follow", media::AudioMode::Follow},
                                                {"crossfade", media::AudioMode::Crossfade},
                                                {"cut", media::AudioMode::Cut},
                                                {"none", media::AudioMode::None}},
                                               "is not follow, crossfade, cut or none");
         }},

        // mix: encoding
        {"--vcodec", nullptr, "NAME", kMixCommand, HelpGroup::Encoding,
         "video encoder or codec by FFmpeg's name (libx264, ffv1, ...)",
         [](Invocation& inv, V v) { inv.mix.settings.videoCodec = nameValue(v); }},
        {"--crf", nullptr, "N", kMixCommand, HelpGroup::Encoding,
         "constant quality, 0 to 63, for encoders that have it\n"
         "(default 18; 31 for libvpx-vp9)",
         [](Invocation& inv, V v) { inv.mix.settings.crf = wholeNumberIn(v, 0, kMostCrf); }},
        {"--preset", nullptr, "NAME", kMixCommand, HelpGroup::Encoding,
         "encoder preset, for encoders that have presets (default\n"
         "medium for libx264 and libx265)",
         [](Invocation& inv, V v) { inv.mix.settings.preset = nameValue(v); }},
        {"--pix-fmt", nullptr, "NAME", kMixCommand, HelpGroup::Encoding,
         "pixel format by FFmpeg's name (default A's when the\n"
         "encoder takes it, else yuv420p when it takes that, else\n"
         "the one closest to B,G,R);\n"
         "--vcodec ffv1 --pix-fmt bgr0 gives a lossless file",
         [](Invocation& inv, V v) { inv.mix.settings.pixelFormat = nameValue(v); }},
        {"--acodec", nullptr, "NAME", kMixCommand, HelpGroup::Encoding,
         "audio encoder by FFmpeg's name (aac, libopus, flac, ...)",
         [](Invocation& inv, V v) { inv.mix.settings.audioCodec = nameValue(v); }},
        {"--abitrate", nullptr, "RATE", kMixCommand, HelpGroup::Encoding,
         "audio bit rate in bits per second, 128k or 128000\n"
         "(default 192k)",
         [](Invocation& inv, V v) { inv.mix.settings.audioBitrate = bitRate(v); }},
        {"--copy", nullptr, "auto|never|always", kMixCommand, HelpGroup::Encoding,
         "copy each clip's own video packets between its transitions\n"
         "into OUT where its stream can stand as OUT's (H.264 by\n"
         "libx264 into .mp4 .mov .mkv, HEVC by libx265 into .mp4\n"
         ".mov .mkv with closed GOPs, VP9 by libvpx-vp9 into .webm\n"
         ".mkv .mp4; the same size, pixel format,\n"
         "colours and frame rate; later clips with the first one's\n"
         "parameter sets): only the frames from the key frame before\n"
         "each transition to the key frame after it are encoded. The\n"
         "same for AAC sound into .mp4 .mov .mkv (the clip's rate and\n"
         "channels): only the sound around each transition is\n"
         "encoded. auto copies what it can and says on stderr what it\n"
         "encodes and why; always fails where a clip cannot be\n"
         "copied; never encodes everything (default auto)",
         [](Invocation& inv, V v) {
             // Stores the user's wish; whether a clip's packets can be copied depends on the
             // clips, which are not open yet.
             inv.mix.settings.copy = choiceOf<media::CopyMode>(v,
                                                {{"auto", media::CopyMode::Auto},
                                                 {"never", media::CopyMode::Never},
                                                 {"always", media::CopyMode::Always}},
                                                "is not auto, never or always");
         }},

        {"--vbitrate", nullptr, "RATE", kMixCommand, HelpGroup::Encoding,
         "the video's bit rate (such as 4M) instead of constant quality",
         [](Invocation& inv, V v) { inv.mix.settings.videoBitrate = bitRate(v); }},
        {"--maxrate", nullptr, "RATE", kMixCommand, HelpGroup::Encoding,
         "the rate control's ceiling, with --bufsize (constant\n"
         "quality capped, or a bit rate held within it)",
         [](Invocation& inv, V v) { inv.mix.settings.maxRate = bitRate(v); }},
        {"--bufsize", nullptr, "BITS", kMixCommand, HelpGroup::Encoding,
         "the rate control's buffer, such as 8M, with --maxrate",
         [](Invocation& inv, V v) { inv.mix.settings.bufferSize = bitRate(v); }},
        {"--format", nullptr, "NAME", kMixCommand, HelpGroup::Encoding,
         "the container by FFmpeg's name instead of OUT's extension;\n"
         "with -o - (standard output): matroska, webm, mpegts or nut",
         [](Invocation& inv, V v) { inv.mix.settings.format = nameValue(v); }},

        // mix: running
        {"--jobs", nullptr, "N", kMixCommand, HelpGroup::Running,
         "threads converting and rendering frames (default: one per\n"
         "processor tubeoff may run on); the frames are written in order",
         [](Invocation& inv, V v) { inv.mix.jobs = wholeNumberIn(v, 1, kMaxJobs); }},
        {"--quiet", "-q", nullptr, kMixCommand, HelpGroup::Running, "no progress line on stderr",
         [](Invocation& inv, V) { inv.mix.quiet = true; }},
        {"--verbose", "-v", nullptr, kMixCommand, HelpGroup::Running,
         "the number of jobs, and FFmpeg's own log lines, on stderr\n"
         "(FFmpeg is silent otherwise)",
         [](Invocation& inv, V) { inv.mix.settings.verbose = true; }},
        {"--overwrite", "-y", nullptr, kMixCommand, HelpGroup::Running, kOverwriteHelp, allowOverwriting},
        {"--no-overwrite", "-n", nullptr, kMixCommand, HelpGroup::Running, kNoOverwriteHelp, refuseOverwriting},
        {"--reference", nullptr, nullptr, kMixCommand, HelpGroup::Running,
         "render with the straightforward per-pixel formulas (same\n"
         "bytes, slower)",
         [](Invocation& inv, V) { inv.mix.settings.renderer = Renderer::Reference; }},
        {"--output", "-o", "OUT", kMixCommand, HelpGroup::Running,
         "the output file (required); written under a temporary name\n"
         "beside it and renamed into place when complete",
         [](Invocation& inv, V v) { inv.mix.output = pathValue(v); }},
    };
}

// The null test comes first because comparing a std::string with a null pointer is undefined.
// Matching is exact, with no abbreviations.
bool named(const OptionRow& row, const std::string& name)
{
    return name == row.name || (row.shortName != nullptr && name == row.shortName);
}

}  // namespace

// A function-local static, made on the first call. The rows stay in place until the program ends,
// so pointers from findOption may be kept.
const std::vector<OptionRow>& optionTable()
{
    static const std::vector<OptionRow> table = makeTable();
    return table;
}

// The mask is tested along with the name, since a name alone is ambiguous: "--frames" with
// Command::Mix skips preview's row and returns the one with the larger limit. "--crf" with
// Command::Frame returns null although the option exists; isKnownOption tells that case from a
// misspelling.
const OptionRow* findOption(const std::string& name, Command command)
{
    for (const OptionRow& row : optionTable()) {
        if ((row.commands & commandBit(command)) != 0 && named(row, name)) return &row;
    }
    return nullptr;
}

namespace {

// Letters changed, added or dropped to turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // One row of the usual distance table is enough. Before the outer loop, row[j] is the cost of
    // making the first j letters of b from nothing, which is j insertions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value to the upper left, which the inner loop would otherwise
        // overwrite before it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The cheapest of changing or keeping a letter, dropping one from a and adding one
            // from b. For "fp" and "fps" the row goes from 0 1 2 3 to 1 0 1 2 and then to 2 1 0 1,
            // so the distance is 1.
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

// Suggests a long option of the same command for a mistyped name, or returns an empty string when
// none is close. Short names are not compared, as one edit would turn almost any of them into
// another.
std::string nearestOption(const std::string& name, Command command)
{
    constexpr std::size_t kMostEdits = 2;
    std::string nearest;
    // One above the limit, so the strict comparison below accepts distances up to kMostEdits and,
    // on a tie, keeps the earlier row.
    std::size_t best = kMostEdits + 1;
    for (const OptionRow& row : optionTable()) {
        if ((row.commands & commandBit(command)) == 0) continue;
        const std::size_t distance = editDistance(name, row.name);
        // The edits must also be under a third of the option's length, or short names would match
        // nearly anything. One edit needs at least 4 characters and two need 7: "--durtaion" is 2
        // from "--duration" (6 < 10) and is suggested, but "--jbos" is 2 from "--jobs" (6 < 6
        // fails) and is not. Swapped letters count as two edits.
        if (distance < best && distance * 3 < std::string(row.name).size()) {
            best = distance;
            nearest = row.name;
        }
    }
    return nearest;
}

// Looks through the rows of every command, unlike findOption, so it can tell an option given to
// the wrong command from one that does not exist.
bool isKnownOption(const std::string& name)
{
    for (const OptionRow& row : optionTable()) {
        if (named(row, name)) return true;
    }
    return false;
}

// Lays out one group as two columns: names and argument on the left, help starting at the given
// column. Each option ends with a line break, and a group without rows gives an empty string.
std::string optionHelp(HelpGroup group, std::size_t column)
{
    constexpr std::size_t kIndent = 2;
    constexpr std::size_t kGap = 2;  // the least space between the names and the help
    std::string text;
    for (const OptionRow& row : optionTable()) {
        if (row.group != group) continue;
        std::string names = std::string(kIndent, ' ');
        if (row.shortName != nullptr) names += std::string(row.shortName) + ", ";
        names += row.name;
        if (row.argument != nullptr) names += std::string(" ") + row.argument;
        text += names;
        // Names that would leave less than the gap get a line of their own, with the help below. "
        // -o, --output DIR" is 18 characters, so at column 20 it just fits (18 + 2 = 20); one more
        // would break the line. The test also keeps the subtraction in the other branch from
        // wrapping below zero.
        if (names.size() + kGap > column) {
            text += "\n" + std::string(column, ' ');
        } else {
            text += std::string(column - names.size(), ' ');
        }
        for (const char* c = row.help; *c != '\0'; ++c) {
            text += *c;
            // Indents continuation lines to the help column, so the table's texts hold bare line
            // breaks and need not know the column.
            if (*c == '\n') text += std::string(column, ' ');
        }
        text += "\n";
    }
    return text;
}

}  // namespace tubeoff::cli
