#include "collapse/tone_tables.h"

#include "collapse/output_byte.h"

namespace tubeoff {

void fillPictureTones(ToneFamily family, const ToneFactors& factors, PictureToneTable& table)
{
    for (int c = 0; c < 256; ++c) table.byte[c] = storeByte(pictureTone(family, factors, c));
}

namespace {
// One row of the scan-line table: the scan-line bytes' own terms with one term under them.
template <ToneFamily F>
void fillScanRow(const double (&own)[256], double under, std::uint8_t* row)
{
    for (int c = 0; c < 256; ++c) row[c] = storeByte(scanSum(F, own[c], under));
}
}  // namespace

void fillScanTones(ToneFamily family, const ToneFactors& factors, ScanToneTable& table)
{
    // Each term once: the scan-line bytes' own terms (their picture tones, which are also
    // the picture-layer values under them) for all rows, the term under them per row.
    double own[256];
    for (int c = 0; c < 256; ++c) own[c] = pictureTone(family, factors, c);
    for (int under = 0; under <= kNoPicture; ++under) {
        const double p = under == kNoPicture ? 0.0 : own[under];
        const double term = scanUnderTerm(family, factors, p);
        std::uint8_t* row = table.byte + under * 256;
        if (family == ToneFamily::Dimming) {
            fillScanRow<ToneFamily::Dimming>(own, term, row);
        } else {
            fillScanRow<ToneFamily::Whitening>(own, term, row);
        }
    }
}

void fillScanAloneTones(ToneFamily family, const ToneFactors& factors, ScanAloneToneTable& table)
{
    for (int c = 0; c < 256; ++c) table.byte[c] = storeByte(scanTone(family, factors, c, 0.0));
}

}  // namespace tubeoff
