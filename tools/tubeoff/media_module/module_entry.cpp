// The mix module's entry: the media library's functions, as the program loads them.
#include "build_info.h"
#include "media_module/mix_module.h"

namespace {

const tubeoff::cli::MixModule kTable = {
    TUBEOFF_MIX_MODULE_BUILD,
    &tubeoff::media::mixClips,
    &tubeoff::media::clockText,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tubeoff::cli::MixModule* tubeoff_mix_module()
{
    return &kTable;
}
