/*
 * Renders one frame of the transition and writes it as a PNG or BMP. Checks that can refuse the
 * run come before the rendering, and the output is committed only after the encoded picture is
 * written in full.
 */
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "commands.h"
#include "tubeoff/pictures/image_encoding.h"
#include "process/interrupt.h"
#include "process/memory_budget.h"
#include "number_parsing.h"
#include "files/output_files.h"
#include "transition_frame.h"

namespace tubeoff::cli {

namespace {
bool hasBmpExtension(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bmp";
}
}  // namespace

void runFrameCommand(const CommonOptions& common, const FrameOptions& frame)
{
    const bool toStandardOutput = frame.out == "-";
    if (toStandardOutput && ::isatty(STDOUT_FILENO) == 1) {
        throw CliError("-o -: standard output is a terminal; redirect it to a file or a program");
    }
    // A format given by the user wins over the extension; "-" has no extension and so defaults to
    // PNG.
    const FileFormat format = common.format.value_or(hasBmpExtension(frame.out) ? FileFormat::Bmp : FileFormat::Png);
    // An interrupted run may leave this work going on another thread, so the functions passed here
    // hold copies and a shared pointer, not references to locals.
    const auto pictures = runInterruptibly<std::shared_ptr<SourcePictures>>(
        [common] { return std::make_shared<SourcePictures>(openSourcePictures(common)); });
    const pictures::PictureSize size = pictures->output;
    jobsWithinBudget(1, memoryNeeds(size, pictures->inputSizes(), format == FileFormat::Png), memoryBudget(), size);
    if (common.noOverwrite && !toStandardOutput) refuseToReplace(frame.out);
    // Opening the output before rendering reports an unwritable folder early; if rendering throws,
    // the destructor removes the temporary file.
    OutputFile out(frame.out);

    const float progress = frame.progress;
    const std::vector<std::uint8_t> file = runInterruptibly<std::vector<std::uint8_t>>([pictures, common, format,
                                                                                          progress] {
        const SourceFrames sources = loadSourceFrames(*pictures);
        pictures::FrameMemory output = pictures::blankFrame(sources.a.width, sources.a.height);
        renderTransitionFrame(sources, progress, common.renderer, output);
        // BMP is encoded straight from frame memory, while PNG needs a second, RGB copy of the
        // picture.
        if (format == FileFormat::Bmp) return pictures::encodeBmp(output, common.order);
        pictures::RgbImage picture(output.width, output.height);
        pictures::fromFrameMemory(output, common.order, picture);
        return pictures::encodePng(picture);
    });
    out.write(file);
    out.commit();
    // With the picture on standard output, the report goes to stderr.
    const std::string what = toStandardOutput ? "the frame to standard output" : frame.out;
    std::fprintf(toStandardOutput ? stderr : stdout, "wrote %s (%dx%d, progress %s)\n", what.c_str(),
                 static_cast<int>(size.width), static_cast<int>(size.height), shortestText(frame.progress).c_str());
}

}  // namespace tubeoff::cli
