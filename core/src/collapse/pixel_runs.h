#pragma once
// Runs of output pixels that lie wholly in the same layers, the fast compositor's pixel
// loops. Sample positions arrive as byte offsets into a clip A row, one per pixel.
//
// Two forms give the same bytes. The table form looks each component up in the tone
// tables. The vector form (processors with 256-bit integer vectors) gathers eight pixels
// at a time and evaluates the tone rules' own double expressions, four components per
// instruction, with IEEE results identical to the scalar ones; the picture layer alone
// takes the tone's integer form where one reproduces its table (picture_tone_integers.h).
#include <cstdint>

#include "collapse/picture_tone_integers.h"
#include "collapse/shapes.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"

namespace tubeoff {

// Picture layer alone: pixel i of out from row + offsets[i].
void pictureRunTables(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                      const PictureToneTable& tone);

// Scan-line layer: pixel i of out from scanRow + scanOffsets[i], over the picture sample
// picRow + picOffsets[i], or over no picture when picRow is null.
void scanRunTables(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                   const ScanToneTable& tone);

bool vectorRunsAvailable();

// The vector forms. rowBytes (3 * width) bounds every read: nothing outside the
// rectangle's part of a clip A row is read. The picture run uses integers when they are
// exact for this family, and the doubles otherwise.
void pictureRunVectors(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                       std::int32_t rowBytes, ToneFamily family, const ToneFactors& factors,
                       const PictureToneIntegers& integers);
void scanRunVectors(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                    const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                    std::int32_t rowBytes, ToneFamily family, const ToneFactors& factors);

}  // namespace tubeoff
