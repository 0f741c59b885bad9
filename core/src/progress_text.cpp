/*
 * Formats a progress value as text together with its bits and the segment classify gives.
 */
#include "tubeoff/progress_text.h"

#include <cstdio>

#include "tubeoff/float_bits.h"
#include "tubeoff/timeline.h"

namespace tubeoff {

std::string describeProgress(float progress)
{
    char value[32];
    // Nine significant digits are enough to tell finite floats apart.
    std::snprintf(value, sizeof value, "%.9g", static_cast<double>(progress));
    return std::string("progress ") + value + " (bits " + bitsHex(progress) + ", " +
           segmentName(classify(progress).segment) + ")";
}

}  // namespace tubeoff
