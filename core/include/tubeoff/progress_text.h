#pragma once
// How messages name a progress value: the value, its exact bits and the segment it draws.
#include <string>

namespace tubeoff {

// E.g. "progress 0.170000002 (bits 3e2e147b, collapse 2)"; nine significant digits name
// every float exactly.
std::string describeProgress(float progress);

}  // namespace tubeoff
