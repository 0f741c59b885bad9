#pragma once
// Whole-frame comparisons for the host's checks: what an output frame should hold after
// a call, and where it first differs.
#include <cstdint>
#include <string>
#include <vector>

#include "apply_frames.h"

namespace tubeoff::host {

enum class Expect { Unchanged, CopyA, CopyB, Black };

// The output frame before the call, with the rectangle's bytes replaced as `expect`
// says; a rectangle with no pixels leaves it as it was.
std::vector<std::uint8_t> expectedFrame(const HostFrames& frames, const Rect& rect, Expect expect);

// Empty when equal; otherwise the first differing byte by row and position in the row.
std::string firstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                            std::int32_t stride);

}  // namespace tubeoff::host
