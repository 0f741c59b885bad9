/*
 * Both loops fetch finished bytes from tone tables, so no tone arithmetic happens per pixel.
 * Offsets are used unchecked: each must leave three readable bytes in its row.
 */
#include "collapse/pixel_runs.h"

#include <cstddef>

namespace tubeoff {

void pictureRunScalar(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                      const PictureToneTable& tone)
{
    for (std::int32_t i = 0; i < count; ++i, out += 3) {
        const std::int32_t at = offsets[i];
        out[0] = tone.byte[row[at]];
        out[1] = tone.byte[row[at + 1]];
        out[2] = tone.byte[row[at + 2]];
    }
}

void scanRunScalar(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                   const ScanToneTable& tone)
{
    if (picRow == nullptr) {
        // Without a picture the table row is the same for the whole run, so it is fetched once;
        // picOffsets is not read on this path.
        const std::uint8_t* alone = tone.row(kNoPicture);
        for (std::int32_t i = 0; i < count; ++i, out += 3) {
            const std::int32_t c = scanOffsets[i];
            out[0] = alone[scanRow[c]];
            out[1] = alone[scanRow[c + 1]];
            out[2] = alone[scanRow[c + 2]];
        }
        return;
    }
    for (std::int32_t i = 0; i < count; ++i, out += 3) {
        const std::int32_t c = scanOffsets[i];
        const std::int32_t p = picOffsets[i];
        // The index pairs the raw picture byte, not its tone, with the scan byte: 2 under 5 gives
        // 2 * 256 + 5 = 517.
        out[0] = tone.byte[std::size_t{picRow[p]} << 8 | scanRow[c]];
        out[1] = tone.byte[std::size_t{picRow[p + 1]} << 8 | scanRow[c + 1]];
        out[2] = tone.byte[std::size_t{picRow[p + 2]} << 8 | scanRow[c + 2]];
    }
}

}  // namespace tubeoff
