#pragma once
// The transition between two video clips with their sound: clip A up to the offset, the
// transition on the output's frame grid, then clip B from the transition's length on.
// Media work goes through FFmpeg's libraries; the frames are rendered by renderFrame.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tubeoff/sound_gains.h"
#include "tubeoff/timeline.h"

namespace tubeoff::media {

// Every failure: the message names the file (and the time, for errors inside a clip).
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Fit { Pad, Crop, Stretch };
// Copy: each clip's video packets between its transitions, and its sound packets heard
// from it alone, go into the output as they are where the stream allows (Auto), never
// (Never), or the mix fails where one cannot (Always).
enum class CopyMode { Auto, Never, Always };

struct Rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

inline constexpr double kDefaultDuration = 2.0;  // seconds

// A clip of the mix and the part of it that is used: from its in point (default its
// start) to its out point (default its end), in seconds of the clip's own time.
struct ClipRequest {
    std::string path;
    std::optional<double> in;
    std::optional<double> out;
};

inline constexpr int kStillsFps = 25;  // the output's rate when every clip is a still picture

// What a mix's frames take in memory, in bytes: beside its jobs, and for each job.
struct MixMemory {
    std::uint64_t fixed = 0;
    std::uint64_t perJob = 0;
};

struct MixSettings {
    // Two or more clips in order; each join of one to the next is a transition. A still
    // picture stands as a clip lasting stillDuration.
    std::vector<ClipRequest> clips;
    std::string output;     // the file written (may be a temporary name)
    std::string shownName;  // OUT as the user gave it: picks the container, named in messages

    std::optional<double> duration;       // seconds; default kDefaultDuration
    std::optional<std::int64_t> frames;   // instead of duration
    std::optional<double> offset;         // two clips: seconds into A; negative counts back from A's end
    std::optional<double> stillDuration;  // seconds; default the transition's length plus 1 s
    Fit fit = Fit::Pad;
    std::optional<Rational> fps;          // default: A's frame rate
    AudioMode audio = AudioMode::Follow;

    std::optional<std::string> format;  // the container by FFmpeg's name, instead of OUT's extension
    bool streamedOutput = false;        // OUT cannot be sought in (standard output, a FIFO, a device)

    std::optional<std::string> videoCodec;
    std::optional<int> crf;
    std::optional<std::int64_t> videoBitrate;  // bits per second, instead of constant quality
    std::optional<std::int64_t> maxRate;       // with bufferSize: the rate control's ceiling
    std::optional<std::int64_t> bufferSize;    // bits
    std::optional<std::string> preset;
    std::optional<std::string> pixelFormat;
    std::optional<std::string> audioCodec;
    std::optional<std::int64_t> audioBitrate;  // bits per second

    bool autorotate = true;  // clips turned upright as their display matrix or rotate tag says
    CopyMode copy = CopyMode::Auto;

    std::int32_t jobs = 1;  // threads rendering and converting frames
    // Processors this process may run on, bounding each video decoder's own threads;
    // 0: the decoders count them themselves.
    std::int32_t processors = 0;
    bool verbose = false;   // FFmpeg's own log lines on stderr; otherwise it stays silent
    Renderer renderer = Renderer::Fast;

    // Called once the output's size is known, before the output is opened: the number of
    // jobs to run, 1 to jobs, for the memory they take. May throw to stop the run.
    // Unset: jobs as set.
    std::function<std::int32_t(std::int32_t jobs, const MixMemory& memory, std::int32_t width, std::int32_t height)>
        fitJobs;
    // Called between frames on the calling thread; may throw to stop the run.
    std::function<void()> checkpoint;
    // Called on the calling thread after each output frame is handed to the encoder.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

struct MixSummary {
    std::int64_t frames = 0;
    Rational fps;
    double duration = 0.0;  // seconds
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string videoCodec;
    std::string audioCodec;  // empty: no sound
    std::string note;        // what the output left out by itself, such as sound a GIF cannot hold
    struct Transition {
        double start = 0.0;  // seconds into the output
        double end = 0.0;
    };
    std::vector<Transition> transitions;  // one per join, in order
    std::int64_t transitionFrames = 0;
    std::vector<std::string> copyNotes;  // with copying on: what was copied, what re-encoded and why
};

// Checks every setting and input before writing, then writes settings.output.
// Throws MediaError for bad input; lets what checkpoint throws pass.
MixSummary mixClips(const MixSettings& settings);

// "1:02.500" style time of a position in seconds, for messages.
std::string clockText(double seconds);

}  // namespace tubeoff::media
