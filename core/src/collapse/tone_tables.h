#pragma once
// Per-frame byte tables of the two tone rules. The picture tone depends only on the clip A
// byte; the scan-line tone depends on the scan-line byte and the picture-layer value under
// it, which is itself the picture tone of a byte (or 0 where no picture lies under it).
// Each entry is the stored byte of the very expression the per-pixel rule evaluates.
#include <cstdint>

#include "collapse/shapes.h"
#include "collapse/tone.h"

namespace tubeoff {

struct PictureToneTable {
    std::uint8_t byte[256];  // [clip A byte]
};

// Row kNoPicture of the scan-line table serves pixels with no picture layer under them.
inline constexpr int kNoPicture = 256;

struct ScanToneTable {
    std::uint8_t byte[257 * 256];  // [picture byte under, or kNoPicture][scan-line byte]

    const std::uint8_t* row(int under) const { return byte + under * 256; }
};

// Row kNoPicture of the scan-line table alone, for the sets that need no other row.
struct ScanAloneToneTable {
    std::uint8_t byte[256];  // [scan-line byte]
};

void fillPictureTones(ToneFamily family, const ToneFactors& factors, PictureToneTable& table);
void fillScanTones(ToneFamily family, const ToneFactors& factors, ScanToneTable& table);
void fillScanAloneTones(ToneFamily family, const ToneFactors& factors, ScanAloneToneTable& table);

}  // namespace tubeoff
