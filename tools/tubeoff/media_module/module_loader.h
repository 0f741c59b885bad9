#pragma once
// Finds and loads the mix module on first use. It lies at a fixed place relative to the
// program's own file (the installed layout, copied in the build tree), never searched
// for through the environment or the working folder.
#include "media_module/mix_module.h"

namespace tubeoff::cli {

// The loaded module's table; throws CliError saying why mix cannot run (a build
// without FFmpeg's libraries, the module missing or of another build, a library it
// needs missing).
const MixModule& mixModule();

}  // namespace tubeoff::cli
