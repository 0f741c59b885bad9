#pragma once
// The command line: which command runs and with what settings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/ordered_workers.h"
#include "tubeoff/mix.h"
#include "tubeoff/pictures/frame_memory.h"
#include "tubeoff/pictures/rgb_image.h"
#include "tubeoff/sequence/frame_progress.h"
#include "tubeoff/timeline.h"

namespace tubeoff::cli {

enum class Command { Help, Version, Preview, Frame, Mix };
enum class FileFormat { Png, Bmp };

// Settings both rendering commands share.
struct CommonOptions {
    std::vector<std::string> pictures;  // clip A's and clip B's files; missing ones are samples
    std::optional<pictures::PictureSize> size;
    RowOrder order = RowOrder::BottomUp;
    std::optional<FileFormat> format;
    Renderer renderer = Renderer::Fast;
    bool noOverwrite = false;  // -n: refuse to write over an output that exists
};

inline constexpr std::int32_t kMinFrames = 2;  // the first frame shows clip A, the last clip B
inline constexpr std::int32_t kMaxFrames = 1000;
inline constexpr double kMaxFps = 1000.0;

struct PreviewOptions {
    std::string outDir = "tubeoff-preview";
    std::int32_t frames = sequence::kPreviewFrames;
    std::string fps = "25";
    std::optional<std::string> video;
    std::optional<std::string> videoFormat;  // the container by name, for --video -
    bool noVideo = false;
    bool force = false;  // write into a folder that holds files tubeoff did not write
    std::int32_t jobs = 0;  // 0: one per processor core
};

struct FrameOptions {
    float progress = 0.0f;
    bool progressGiven = false;
    std::string out;
};

// A clip's in or out point from the command line: clip number (from 1) and seconds.
struct ClipPoint {
    std::int64_t clip = 0;
    double seconds = 0.0;
};

struct MixOptions {
    bool help = false;
    bool quiet = false;
    bool noOverwrite = false;
    std::vector<ClipPoint> ins;   // --in N=T, applied to the clips once all are read
    std::vector<ClipPoint> outs;  // --out N=T
    std::string output;
    std::int32_t jobs = 0;  // 0: one per processor core
    media::MixSettings settings;  // clips and options; output and callbacks set when run
};

struct Invocation {
    Command command = Command::Help;
    CommonOptions common;
    PreviewOptions preview;
    FrameOptions frame;
    MixOptions mix;
};

// Throws CliError (marked as a usage error) naming the command and the option or
// argument at fault. "--help" after preview or frame gives Command::Help; after mix it
// sets mix.help, and the mix command prints its own help.
Invocation parseCommandLine(const std::vector<std::string>& args);

// The --help texts: of the program (preview and frame included), and of mix.
std::string usageText();
std::string mixUsageText();

}  // namespace tubeoff::cli
