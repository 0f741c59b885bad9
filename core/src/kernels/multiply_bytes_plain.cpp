// The byte multiplier one byte at a time, in loops the compiler's vectoriser can widen.
#include "kernels/kernels_plain.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

// Each loop maps with a copy of the multiplier: stores through the output bytes may
// alias the caller's, which would make the compiler reload it for every byte.
void multiplyBytesPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& multiplier)
{
    const ByteMultiplier m = multiplier;
    for (std::size_t i = 0; i < count; ++i) out[i] = multipliedByte(m, in[i]);
}

void multiplyOpaquePixelsPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                               const ByteMultiplier& multiplier)
{
    const ByteMultiplier m = multiplier;
    for (std::size_t i = 0; i < 4 * pixels; i += 4) {
        out[i] = multipliedByte(m, in[i]);
        out[i + 1] = multipliedByte(m, in[i + 1]);
        out[i + 2] = multipliedByte(m, in[i + 2]);
        out[i + 3] = kOpaqueByte;
    }
}

}  // namespace tubeoff
