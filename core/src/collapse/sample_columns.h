#pragma once
// The compositor's sample columns for a run of output columns, several at a time, as
// byte offsets into a row: out[i] = 3 * trunc((x - origin) / span * last) with
// x = first + i as a double. Vector subtraction, division and multiplication round
// exactly as the scalar ones do, so the columns are the ones the per-pixel formula gives.
//
// The caller passes only columns with origin <= x <= origin + span in the sense of its
// own tests (x inside the row's span, finite edges, span > 0), which keeps every ratio
// in 0..1 and every column in 0..last, and a last below kMaxSampledWidth, which keeps
// every offset within 32 bits.
#include <cstdint>
#include <limits>

namespace tubeoff {

inline constexpr std::int32_t kMaxSampledWidth = std::numeric_limits<std::int32_t>::max() / 3;

// Picks the widest form the processor runs.
void sampleOffsets(double origin, double span, double last, std::int32_t first, std::int32_t count,
                   std::int32_t* out);

// The two forms, for the tests: two columns per instruction (every x86 processor this
// code builds for), and four where the processor has 256-bit vectors.
void sampleOffsetsTwoWide(double origin, double span, double last, std::int32_t first, std::int32_t count,
                          std::int32_t* out);
void sampleOffsetsFourWide(double origin, double span, double last, std::int32_t first, std::int32_t count,
                           std::int32_t* out);
bool fourWideAvailable();

}  // namespace tubeoff
