#include "collapse/tone_tables.h"

#include "collapse/output_byte.h"

namespace tubeoff {

void fillPictureTones(ToneFamily family, const ToneFactors& factors, PictureToneTable& table)
{
    for (int c = 0; c < 256; ++c) table.byte[c] = storeByte(pictureTone(family, factors, c));
}

void fillScanTones(ToneFamily family, const ToneFactors& factors, ScanToneTable& table)
{
    for (int under = 0; under <= kNoPicture; ++under) {
        const double p = under == kNoPicture ? 0.0 : pictureTone(family, factors, under);
        std::uint8_t* row = table.byte + under * 256;
        for (int c = 0; c < 256; ++c) row[c] = storeByte(scanTone(family, factors, c, p));
    }
}

void fillScanAloneTones(ToneFamily family, const ToneFactors& factors, ScanAloneToneTable& table)
{
    for (int c = 0; c < 256; ++c) table.byte[c] = storeByte(scanTone(family, factors, c, 0.0));
}

}  // namespace tubeoff
