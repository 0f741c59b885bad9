#pragma once
// The command line: which command runs and with what settings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tubeoff/timeline.h"
#include "tubeoff/pictures/frame_memory.h"
#include "mix_options.h"
#include "tubeoff/pictures/rgb_image.h"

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
};

inline constexpr std::int32_t kMinFrames = 2;  // the first frame shows clip A, the last clip B
inline constexpr std::int32_t kMaxFrames = 1000;
inline constexpr std::int32_t kMaxJobs = 256;
inline constexpr double kMaxFps = 1000.0;

struct PreviewOptions {
    std::string outDir = "tubeoff-preview";
    std::int32_t frames = 50;
    std::string fps = "25";
    std::optional<std::string> video;
    bool noVideo = false;
    bool force = false;  // write into a folder that holds files tubeoff did not write
    std::int32_t jobs = 0;  // 0: one per processor core
};

struct FrameOptions {
    float progress = 0.0f;
    std::string out;
};

struct Invocation {
    Command command = Command::Help;
    CommonOptions common;
    PreviewOptions preview;
    FrameOptions frame;
    MixOptions mix;
};

// Throws CliError (marked as a usage error) naming the option or argument at fault.
Invocation parseCommandLine(const std::vector<std::string>& args);

// The --help text.
const char* usageText();

}  // namespace tubeoff::cli
