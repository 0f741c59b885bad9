#pragma once
// The mix command's command line: two clips, OUT and the mixing and encoding options.
#include <string>
#include <vector>

#include "tubeoff/mix.h"

namespace tubeoff::cli {

struct MixOptions {
    bool help = false;
    bool quiet = false;
    std::string output;
    std::int32_t jobs = 0;  // 0: one per processor core
    media::MixSettings settings;  // clips and options; output and callbacks set when run
};

// args[0] is "mix". Throws CliError (a usage error) naming the option at fault.
MixOptions parseMixArguments(const std::vector<std::string>& args);

// The mix --help text.
const char* mixUsageText();

}  // namespace tubeoff::cli
