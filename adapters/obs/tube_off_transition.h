#pragma once
// The transition as OBS sees it: source id tubeoff_transition, shown as "Tube Off".
#include <obs-module.h>

namespace tubeoff::obs {

inline constexpr const char* kTransitionId = "tubeoff_transition";

// The source description to register when the module loads.
const obs_source_info& tubeOffTransitionInfo();

}  // namespace tubeoff::obs
