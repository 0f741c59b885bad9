#pragma once
// Runs of output pixels that lie wholly in the same layers, the fast compositor's pixel
// loops. Sample positions arrive as byte offsets into a clip A row, one per pixel; pixels
// are pixelBytes (3 or 4) apart, and a fourth byte is written kOpaqueByte.
//
// The plain form here looks each component up in the tone tables. Processor forms that
// evaluate the tone rules from the factors instead (PictureRunKernel and ScanRunKernel in
// kernels/kernel_set.h) give the same bytes.
#include <cstdint>

#include "collapse/shapes.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"

namespace tubeoff {

// Picture layer alone: pixel i of out from row + offsets[i].
void pictureRunScalar(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                      std::int32_t pixelBytes, const PictureToneTable& tone);

// Scan-line layer: pixel i of out from scanRow + scanOffsets[i], over the picture sample
// picRow + picOffsets[i], or over no picture when picRow is null.
void scanRunScalar(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                   std::int32_t pixelBytes, const ScanToneTable& tone);

}  // namespace tubeoff
