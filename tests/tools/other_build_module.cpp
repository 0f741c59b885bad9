// A stand-in mix module of another build: its table names a build no program has, and
// its functions are never called.
#include "media_module/mix_module.h"

namespace {
const tubeoff::cli::MixModule kTable = {"0.0.0.0 another-build", nullptr, nullptr};
}  // namespace

extern "C" __attribute__((visibility("default"))) const tubeoff::cli::MixModule* tubeoff_mix_module()
{
    return &kTable;
}
