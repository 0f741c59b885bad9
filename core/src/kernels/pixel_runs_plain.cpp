// The pixel runs looking each component up in the frame's tone tables.
#include <cstddef>

#include "kernels/kernels_plain.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {
// The pixel size as a constant of each loop, so neither layout pays for the other.
template <std::int32_t PixelBytes>
inline void finishPixel(std::uint8_t* out)
{
    // The choice is made at compile time, so the three-byte form has no store here. Its out[3]
    // would be the next pixel's first byte, or past the buffer after the last pixel.
    if constexpr (PixelBytes == kOpaquePixelBytes) out[3] = kOpaqueByte;
}

// Offsets count bytes from the start of the row, not pixels, so each one needs three readable
// bytes behind it. A fourth source byte is never read.
template <std::int32_t PixelBytes>
void pictureRun(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                const PictureToneTable& tone)
{
    for (std::int32_t i = 0; i < count; ++i, out += PixelBytes) {
        const std::int32_t at = offsets[i];
        out[0] = tone.byte[row[at]];
        out[1] = tone.byte[row[at + 1]];
        out[2] = tone.byte[row[at + 2]];
        finishPixel<PixelBytes>(out);
    }
}

template <std::int32_t PixelBytes>
void scanRun(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
             const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
             const ScanToneTable& tone)
{
    // Without a picture row picOffsets is never read, so a caller may pass null for it too.
    if (picRow == nullptr) {
        const std::uint8_t* alone = tone.row(kNoPicture);
        for (std::int32_t i = 0; i < count; ++i, out += PixelBytes) {
            const std::int32_t c = scanOffsets[i];
            out[0] = alone[scanRow[c]];
            out[1] = alone[scanRow[c + 1]];
            out[2] = alone[scanRow[c + 2]];
            finishPixel<PixelBytes>(out);
        }
        return;
    }
    for (std::int32_t i = 0; i < count; ++i, out += PixelBytes) {
        const std::int32_t c = scanOffsets[i];
        const std::int32_t p = picOffsets[i];
        // The picture byte picks a block of 256 entries and the scan byte the entry in it: picture
        // 2 and scan 10 give 2 * 256 + 10 = 522. Two bytes of 255 reach 65535, so the table needs
        // 65536 entries.
        out[0] = tone.byte[std::size_t{picRow[p]} << 8 | scanRow[c]];
        out[1] = tone.byte[std::size_t{picRow[p + 1]} << 8 | scanRow[c + 1]];
        out[2] = tone.byte[std::size_t{picRow[p + 2]} << 8 | scanRow[c + 2]];
        finishPixel<PixelBytes>(out);
    }
}
}  // namespace

// The unnamed parameter is the row's length in bytes, which the vector form needs to bound its
// wide loads; single-byte reads have no use for it. Any pixel size other than kOpaquePixelBytes
// runs as packed.
void pictureRunPlain(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                     std::int32_t, std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        pictureRun<kOpaquePixelBytes>(out, row, offsets, count, *tones.pictureTable);
    } else {
        pictureRun<kPackedPixelBytes>(out, row, offsets, count, *tones.pictureTable);
    }
}

// The 128-bit form also ends its table runs here, with the one to three pixels left after its
// groups of four, so both must index the table alike.
void scanRunPlain(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                  const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count, std::int32_t,
                  std::int32_t pixelBytes, const RunTones& tones)
{
    if (pixelBytes == kOpaquePixelBytes) {
        scanRun<kOpaquePixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, *tones.scanTable);
    } else {
        scanRun<kPackedPixelBytes>(out, scanRow, scanOffsets, picRow, picOffsets, count, *tones.scanTable);
    }
}

}  // namespace tubeoff
