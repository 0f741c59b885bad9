#include "tubeoff/pictures/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace tubeoff::pictures {

namespace {
constexpr std::int32_t kGap = 8;  // between cells and around the sheet
constexpr std::uint8_t kBackground = 40;
constexpr LabelColour kLabelColour{230, 230, 230};

std::int32_t scaledSide(std::int64_t side, std::int64_t longSide, std::int32_t box)
{
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (side * box + longSide / 2) / longSide));
}
}  // namespace

PictureSize fitInBox(PictureSize frame, std::int32_t box)
{
    if (frame.width >= frame.height) return {box, scaledSide(frame.height, frame.width, box)};
    return {scaledSide(frame.width, frame.height, box), box};
}

ContactSheet::ContactSheet(PictureSize frameSize, std::int32_t frameCount, const LabelFont& font)
    : font_(font), thumbnail_(fitInBox(frameSize, kThumbnailBox)), columns_(std::min(frameCount, kMaxColumns)),
      cellWidth_(std::max(thumbnail_.width, kThumbnailBox) + kGap),
      cellHeight_(thumbnail_.height + font.lineHeight() + kGap)
{
    const std::int32_t rows = (frameCount + columns_ - 1) / columns_;
    sheet_ = RgbImage(kGap + columns_ * cellWidth_, kGap + rows * cellHeight_);
    std::fill(sheet_.rgb.begin(), sheet_.rgb.end(), kBackground);
}

void ContactSheet::place(std::int32_t index, const RgbImage& thumbnail, const std::string& label)
{
    const std::int32_t left = kGap + (index % columns_) * cellWidth_;
    const std::int32_t top = kGap + (index / columns_) * cellHeight_;
    for (std::int32_t y = 0; y < thumbnail.height; ++y) {
        std::memcpy(sheet_.pixel(left, top + y), thumbnail.pixel(0, y), static_cast<std::size_t>(thumbnail.width) * 3);
    }
    font_.draw(sheet_, left, top + thumbnail.height + 1, label, kLabelColour);
}

}  // namespace tubeoff::pictures
