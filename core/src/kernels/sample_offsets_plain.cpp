// Sample columns one at a time, as the per-pixel formula computes them.
#include "collapse/sample_columns.h"
#include "kernels/kernels_plain.h"

namespace tubeoff {

void sampleOffsetsPlain(double origin, double span, double last, std::int32_t first, std::int32_t count,
                        std::int32_t pixelBytes, std::int32_t* out)
{
    const double x0 = first;
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = pixelBytes * static_cast<std::int32_t>(((x0 + i) - origin) / span * last);
    }
}

}  // namespace tubeoff
