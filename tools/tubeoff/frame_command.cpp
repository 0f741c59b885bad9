#include "commands.h"

#include <cctype>
#include <cstdio>

#include "image_encoding.h"
#include "number_parsing.h"
#include "output_files.h"
#include "transition_frame.h"

namespace tubeoff::cli {

namespace {
bool hasBmpExtension(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bmp";
}
}  // namespace

void runFrameCommand(const CommonOptions& common, const FrameOptions& frame)
{
    const SourceFrames sources = loadSourceFrames(common);
    FrameMemory output = blankFrame(sources.a.width, sources.a.height);
    renderTransitionFrame(sources, frame.progress, common.renderer, output);

    const FileFormat format = common.format.value_or(hasBmpExtension(frame.out) ? FileFormat::Bmp : FileFormat::Png);
    if (format == FileFormat::Bmp) {
        writeFileAtomically(frame.out, encodeBmp(output, common.order));
    } else {
        RgbImage picture(output.width, output.height);
        fromFrameMemory(output, common.order, picture);
        writeFileAtomically(frame.out, encodePng(picture));
    }
    std::printf("wrote %s (%dx%d, progress %s)\n", frame.out.c_str(), static_cast<int>(output.width),
                static_cast<int>(output.height), shortestText(frame.progress).c_str());
}

}  // namespace tubeoff::cli
