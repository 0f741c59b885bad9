/*
 * Places frame k of count at k / (count - 1), divided in double under the default float mode, then
 * rounded to float.
 */
#include "tubeoff/sequence/frame_progress.h"

#include "tubeoff/float_mode.h"

namespace tubeoff::sequence {

float frameProgress(std::int64_t k, std::int64_t count)
{
    float progress = 0.0f;
    inDefaultFloatMode([&] { progress = static_cast<float>(static_cast<double>(k) / static_cast<double>(count - 1)); });
    return progress;
}

}  // namespace tubeoff::sequence
