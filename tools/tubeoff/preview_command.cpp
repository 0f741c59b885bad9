/*
 * Renders the frames of a transition into a folder, with a contact sheet and, when planned, a
 * video made by ffmpeg. The memory budget and the video plan are settled first, so a refusal there
 * comes before the PreviewFolder is set up. Jobs then render, encode and shrink frames from shared
 * read-only sources, while the consumer stores the results and fills the sheet. ffmpeg reads the
 * frames from the staging path, so it has to run before the folder is committed.
 */
#include "commands.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "process/child_process.h"
#include "cli_error.h"
#include "tubeoff/pictures/contact_sheet.h"
#include "frame_names.h"
#include "tubeoff/pictures/image_encoding.h"
#include "process/interrupt.h"
#include "process/memory_budget.h"
#include "number_parsing.h"
#include "process/ordered_workers.h"
#include "files/output_files.h"
#include "tubeoff/pictures/picture_scaling.h"
#include "files/preview_folder.h"
#include "process/progress_line.h"
#include "transition_frame.h"
#include "video_encoding.h"

namespace tubeoff::cli {

namespace {

constexpr const char* kContactSheetName = "contact-sheet.png";
// The planned path, ffmpeg's output and the adopted name all use this constant and must agree, or
// commit would look for a different file.
constexpr const char* kDefaultVideoName = "preview.mp4";

struct VideoPlan {
    std::string ffmpeg;
    std::string path;  // final path, shown to the user
    VideoContainer container;
    bool insideOutputFolder;  // staged with the frames, or written next to its own path
};

// Which video to write, decided before anything is rendered.
std::optional<VideoPlan> planVideo(const PreviewOptions& preview)
{
    if (preview.noVideo) return std::nullopt;
    const std::optional<std::string> ffmpeg = findOnPath("ffmpeg");
    if (!ffmpeg) {
        // A video asked for by name is an error without ffmpeg; the default one is skipped with a
        // note.
        if (preview.video) throw CliError("--video " + *preview.video + ": ffmpeg not found on PATH");
        std::fprintf(stderr, "tubeoff: note: ffmpeg not found on PATH; no video written\n");
        return std::nullopt;
    }
    // An absent --video also differs from "-", so a format given alone is refused here too.
    if (preview.videoFormat && preview.video != "-") throw CliError("--video-format: only for --video -");
    if (preview.video == "-") {
        if (!preview.videoFormat) {
            throw CliError("--video -: standard output has no extension; give the container with --video-format (" +
                           std::string(kStreamingContainers) + ")");
        }
        // The name must be one that streamingContainerNamed knows, and the path below one that
        // containerForPath knows, since both results are dereferenced without a test.
        return VideoPlan{*ffmpeg, "-", *streamingContainerNamed(*preview.videoFormat), false};
    }
    if (preview.video) return VideoPlan{*ffmpeg, *preview.video, *containerForPath(*preview.video), false};
    return VideoPlan{*ffmpeg, preview.outDir + "/" + kDefaultVideoName, VideoContainer::Mp4, true};
}

// The jobs that fit in memory, with a note when that is fewer than asked for.
std::int32_t previewJobs(const PreviewOptions& preview, const SourcePictures& pictures, bool pngFiles)
{
    return jobsForMemory(jobCount(preview.jobs), memoryNeeds(pictures.output, pictures.inputSizes(), pngFiles),
                         pictures.output);
}

std::string frameLabel(std::int32_t index, float progress)
{
    return std::to_string(index) + "   " + shortestText(progress);
}

}  // namespace

void runPreviewCommand(const CommonOptions& common, const PreviewOptions& preview)
{
    const FileFormat format = common.format.value_or(FileFormat::Png);
    // After a stop request the thread may outlive this function, so it works on its own copy of
    // common and hands back a shared_ptr.
    const auto pictures = runInterruptibly<std::shared_ptr<SourcePictures>>(
        [common] { return std::make_shared<SourcePictures>(openSourcePictures(common)); });
    // Throws when not even one job fits in memory, and may lower the count.
    const std::int32_t jobs = previewJobs(preview, *pictures, format == FileFormat::Png);
    const std::optional<VideoPlan> video = planVideo(preview);
    const std::string extension = format == FileFormat::Bmp ? "bmp" : "png";
    const std::int32_t count = preview.frames;

    if (common.noOverwrite) {
        refuseToReplace(preview.outDir);
        if (video && !video->insideOutputFolder && video->path != "-") refuseToReplace(video->path);
    }
    PreviewFolder folder(preview.outDir, "-o", preview.force);
    std::unique_ptr<OutputFile> outsideVideo;
    if (video && !video->insideOutputFolder) outsideVideo = std::make_unique<OutputFile>(video->path);
    const auto sources = runInterruptibly<std::shared_ptr<const SourceFrames>>(
        [pictures] { return std::make_shared<const SourceFrames>(loadSourceFrames(*pictures)); });
    const pictures::LabelFont font;
    pictures::ContactSheet sheet({sources->a.width, sources->a.height}, count, font);

    // Everything a frame needs is owned by the job: after a stop request the jobs still
    // busy are left to finish on their own.
    const pictures::PictureSize thumbnailSize = sheet.thumbnailSize();
    // A job gets thumbnailSize by value so that it does not touch sheet, a local of this function
    // that consume changes.
    const ProduceFrame produce = [sources, common, format, count, thumbnailSize](std::int32_t index) {
        pictures::FrameMemory output = pictures::blankFrame(sources->a.width, sources->a.height);
        renderTransitionFrame(*sources, sequence::frameProgress(index, count), common.renderer, output);
        pictures::RgbImage picture(output.width, output.height);
        pictures::fromFrameMemory(output, common.order, picture);
        FrameResult result;
        // A BMP is encoded straight from the frame memory; a PNG needs the RGB copy, which the
        // thumbnail uses in both cases.
        result.file = format == FileFormat::Bmp ? pictures::encodeBmp(output, common.order) : pictures::encodePng(picture);
        result.thumbnail = pictures::scalePicture(picture, thumbnailSize);
        return result;
    };
    {
        ProgressLine line("rendering", true);
        // Captures by reference, unlike produce, so it must not run once this function has been
        // left. index counts from 0, hence index + 1 for the progress line.
        const ConsumeFrame consume = [&](std::int32_t index, FrameResult&& result) {
            folder.write(frameFileName(index, extension), result.file);
            sheet.place(index, result.thumbnail, frameLabel(index, sequence::frameProgress(index, count)));
            line.update(index + 1, count);
        };
        produceInOrder(count, jobs, produce, consume);
    }
    // Held by a shared_ptr so that an encoding thread left behind by a stop request still has its
    // pixels.
    const auto sheetPicture = std::make_shared<const pictures::RgbImage>(sheet.picture());
    folder.write(kContactSheetName,
                 runInterruptibly<std::vector<std::uint8_t>>([sheetPicture] { return pictures::encodePng(*sheetPicture); }));

    if (video) {
        if (::isatty(STDERR_FILENO) == 1) std::fprintf(stderr, "encoding %s\n", video->path.c_str());
        VideoJob job{video->ffmpeg, frameFilePattern(folder.stagingPath(), extension), preview.fps, video->container,
                     ""};
        if (video->insideOutputFolder) {
            job.output = folder.stagingPath() + "/" + kDefaultVideoName;
            // Recorded so that the commit moves it along with the frames; if encodeVideo throws,
            // the commit is not reached.
            folder.adopt(kDefaultVideoName);
        } else {
            job.output = outsideVideo->writePath();
        }
        encodeVideo(job);
    }

    // The last look for a stop request here: one that was noted during encoding still prevents
    // both commits.
    throwIfInterrupted();
    folder.commit();
    if (outsideVideo) outsideVideo->commit();
    // The report goes where the video does not: stderr when the video is standard output.
    std::FILE* report = video && video->path == "-" ? stderr : stdout;
    // Printed after both commits, so a failed rename ends in an exception and not in this report.
    std::fprintf(report, "wrote %d frames and %s to %s%s%s\n", static_cast<int>(count), kContactSheetName,
                 preview.outDir.c_str(), video ? "; video " : "", video ? video->path.c_str() : "");
}

}  // namespace tubeoff::cli
