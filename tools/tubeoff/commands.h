#pragma once
// The tool's commands. Each throws CliError on failure, leaving no output behind.
#include "options.h"

namespace tubeoff::cli {

void runFrameCommand(const CommonOptions& common, const FrameOptions& frame);
void runPreviewCommand(const CommonOptions& common, const PreviewOptions& preview);
void runMixCommand(const MixOptions& mix);

}  // namespace tubeoff::cli
