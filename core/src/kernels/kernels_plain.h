#pragma once
// The plain C++ form of every processor kernel: the reference the other forms match,
// and the set every processor runs. Types and meanings in kernels/kernel_set.h.
#include "kernels/kernel_set.h"

namespace tubeoff {

// The caller keeps every ratio in 0..1 and every column in 0..last < maxSampledWidth,
// so the truncating conversion is always defined.
void sampleOffsetsPlain(double origin, double span, double last, std::int32_t first, std::int32_t count,
                        std::int32_t pixelBytes, std::int32_t* out);

void multiplyBytesPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m);
void multiplyOpaquePixelsPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, const ByteMultiplier& m);

// The pixel runs look each component up in the frame's tone tables.
void pictureRunPlain(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                     std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
void scanRunPlain(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                  const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t rowBytes,
                  std::int32_t pixelBytes, const RunTones& tones);

}  // namespace tubeoff
