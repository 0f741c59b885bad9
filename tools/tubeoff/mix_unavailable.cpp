// The mix command in a build without FFmpeg's libraries.
#include "cli_error.h"
#include "commands.h"

namespace tubeoff::cli {

void runMixCommand(const MixOptions&)
{
    throw CliError("mix: this tubeoff was built without FFmpeg's libraries and cannot read or write video clips; "
                   "the preview and frame commands work");
}

}  // namespace tubeoff::cli
