/*
 * Copies thumbnails and draws labels into one background-filled image, at the cell positions given
 * by the layout that the constructor computes from the font's line height.
 */
#include "tubeoff/pictures/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace tubeoff::pictures {

namespace {
constexpr std::uint8_t kBackground = 40;
constexpr LabelColour kLabelColour{230, 230, 230};
}  // namespace

ContactSheet::ContactSheet(PictureSize frameSize, std::int32_t frameCount, const LabelFont& font)
    : font_(font), layout_(sheetLayout(frameSize, frameCount, font.lineHeight()))
{
    sheet_ = RgbImage(layout_.sheet.width, layout_.sheet.height);
    std::fill(sheet_.rgb.begin(), sheet_.rgb.end(), kBackground);
}

void ContactSheet::place(std::int32_t index, const RgbImage& thumbnail, const std::string& label)
{
    const std::int32_t left = layout_.left(index);
    const std::int32_t top = layout_.top(index);
    for (std::int32_t y = 0; y < thumbnail.height; ++y) {
        // Rows are copied without clipping, so the thumbnail must have thumbnailSize() and index
        // must lie from 0 to frameCount - 1.
        std::memcpy(sheet_.pixel(left, top + y), thumbnail.pixel(0, y), static_cast<std::size_t>(thumbnail.width) * 3);
    }
    font_.draw(sheet_, left, top + thumbnail.height + 1, label, kLabelColour);
}

}  // namespace tubeoff::pictures
