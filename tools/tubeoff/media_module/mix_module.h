#pragma once
// The seam between the program and its mix part: the media library and FFmpeg's
// libraries live in a shared module that the program loads when `tubeoff mix` runs, so
// the other commands start without loading them. Program and module come from one build
// and share this table; the build text tells a module of another build apart.
#include <string>

#include "tubeoff/mix.h"

namespace tubeoff::cli {

struct MixModule {
    const char* build;  // kMixModuleBuild of the build the module belongs to
    media::MixSummary (*mixClips)(const media::MixSettings& settings);
    std::string (*clockText)(double seconds);
};

// The module's one exported symbol, a function returning its table.
inline constexpr const char* kMixModuleEntry = "tubeoff_mix_module";
extern "C" {
using MixModuleEntry = const MixModule* (*)();
}

}  // namespace tubeoff::cli
