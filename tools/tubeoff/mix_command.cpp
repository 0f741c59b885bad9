/*
 * Runs the mix command from parsed options to the printed report. It loads the module, refuses an
 * output that is also an input, picks a place to write, fills a copy of the settings with
 * callbacks and hands it to the module's mixClips. The result reaches its final name in a commit
 * after mixing has succeeded, so an exception on the way leaves without committing. The report
 * comes last because it reads the size of the finished file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "cli_error.h"
#include "commands.h"
#include "files/numbered_output.h"
#include "files/output_files.h"
#include "process/interrupt.h"
#include "process/memory_budget.h"
#include "process/processor_count.h"
#include "media_module/module_loader.h"
#include "process/progress_line.h"

namespace tubeoff::cli {

namespace {

constexpr double kBytesPerMegabyte = 1e6;

// Finds one file behind two spellings. equivalent compares the files themselves, so hard and
// symbolic links are caught, but it fails when one does not exist, as a new output usually does
// not; then the resolved paths are compared. Paths that cannot be resolved count as different.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error) && !error) return true;
    const auto left = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const auto right = std::filesystem::weakly_canonical(b, error);
    return !error && left == right;
}

// Decimal megabytes: 12345678 bytes become "12.3 MB". A file that cannot be examined gives "?", so
// the report is still printed.
std::string sizeText(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(info.st_size) / kBytesPerMegabyte);
    return text;
}

}  // namespace

void runMixCommand(const MixOptions& options)
{
    // FFmpeg's libraries are loaded here, for mix alone; without them mix says so, even for --help.
    const MixModule& module = mixModule();
    if (options.help) {
        std::fputs(mixUsageText().c_str(), stdout);
        return;
    }
    // A copy, since options is constant while the output path and the callbacks are filled in
    // below.
    media::MixSettings settings = options.settings;
    for (const media::ClipRequest& clip : settings.clips) {
        if (sameFile(options.output, clip.path)) {
            throw CliError("-o " + options.output + ": the same file as the clip " + clip.path +
                           "; the output must not overwrite an input");
        }
    }
    // Tested before the mixing, so that a refusal costs no work. Of a numbered sequence, just the
    // name for number 1 is tested; "-" names no file to replace.
    if (options.noOverwrite && options.output != "-") refuseToReplace(numberedName(options.output, 1));
    // Written by the output rules of every command: a file under a temporary name renamed
    // into place, a link's target, a device or FIFO as a stream, "-" standard output; a
    // numbered sequence of pictures in a temporary folder moved into place.
    std::optional<OutputFile> pending;
    std::optional<NumberedOutput> numbered;
    // Exactly one of the two outputs is set from here on, and the later code asks which.
    if (isNumberedPattern(options.output)) {
        numbered.emplace(options.output);
        settings.output = numbered->writePattern();
    } else {
        pending.emplace(options.output);
        settings.output = pending->writePath();
        settings.streamedOutput = pending->kind() != OutputKind::ReplacedFile;
    }
    settings.shownName = options.output;
    settings.jobs = jobCount(options.jobs);
    settings.processors = usableProcessors();
    // Bounded by the same memory budget as a preview's frames, once the output's size is known.
    settings.fitJobs = [&options](std::int32_t wanted, const media::MixMemory& memory, std::int32_t width,
                                  std::int32_t height) {
        const std::int32_t jobs = jobsForMemory(wanted, MemoryNeeds{memory.fixed, memory.perJob}, {width, height});
        if (options.settings.verbose) {
            std::fprintf(stderr, "tubeoff: mix: %d jobs (%s), about %s each for frames of %dx%d\n",
                         static_cast<int>(jobs),
                         options.jobs > 0 ? "--jobs" : "one per processor this process may run on",
                         memoryText(memory.perJob).c_str(), static_cast<int>(width), static_cast<int>(height));
        }
        return jobs;
    };
    settings.checkpoint = throwIfInterrupted;
    ProgressLine line("mixing", !options.quiet);
    // The callbacks hold references to line and options, so both must outlive the mixClips call.
    settings.progress = [&line](std::int64_t done, std::int64_t total) { line.update(done, total); };

    const media::MixSummary summary = module.mixClips(settings);
    line.finish();
    // A last look before the commit: an interrupt that arrived after the final checkpoint must not
    // put the output in place.
    throwIfInterrupted();
    if (pending) pending->commit();
    if (numbered) numbered->commit();

    // The report goes where the video does not: stderr when the video is standard output.
    std::FILE* report = pending && pending->kind() == OutputKind::StandardOutput ? stderr : stdout;
    for (const std::string& note : summary.copyNotes) std::fprintf(stderr, "copy: %s\n", note.c_str());
    // 30000/1001 is printed as 29.97 by the six significant digits of the format below.
    const double fps = static_cast<double>(summary.fps.num) / static_cast<double>(summary.fps.den);
    std::fprintf(report, "wrote %s: %s, %lld frames at %.6g fps, %dx%d, %s, %s%s%s\n", options.output.c_str(),
                 module.clockText(summary.duration).c_str(), static_cast<long long>(summary.frames), fps,
                 static_cast<int>(summary.width), static_cast<int>(summary.height),
                 pending ? sizeText(options.output).c_str() : "numbered files", summary.videoCodec.c_str(),
                 summary.audioCodec.empty() ? ", no sound" : " + ", summary.audioCodec.c_str());
    if (!summary.note.empty()) std::fprintf(report, "note: %s\n", summary.note.c_str());
    // The transitions share one length in frames, so the same count is printed for each.
    for (const media::MixSummary::Transition& transition : summary.transitions) {
        std::fprintf(report, "transition from %s to %s (%lld frames)\n", module.clockText(transition.start).c_str(),
                     module.clockText(transition.end).c_str(), static_cast<long long>(summary.transitionFrames));
    }
}

}  // namespace tubeoff::cli
