#pragma once
// Where a contact sheet puts its thumbnails and labels: the grid every sheet follows, the
// program's and the page's alike.
#include <cstdint>

#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

// Thumbnails fit a square box of this side, keeping the frame's proportions.
inline constexpr std::int32_t kSheetThumbnailBox = 192;
inline constexpr std::int32_t kSheetMaxColumns = 10;
inline constexpr std::int32_t kSheetGap = 8;  // between cells and around the sheet
// A label is one line of type kLabelTypeHeight pixels high in kLabelLineHeight pixels,
// below its thumbnail.
inline constexpr std::int32_t kLabelTypeHeight = 15;
inline constexpr std::int32_t kLabelLineHeight = 18;

struct SheetLayout {
    PictureSize thumbnail{0, 0};
    std::int32_t columns = 0;
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    PictureSize sheet{0, 0};

    // The top left corner of frame index's thumbnail.
    std::int32_t left(std::int32_t index) const { return kSheetGap + (index % columns) * cellWidth; }
    std::int32_t top(std::int32_t index) const { return kSheetGap + (index / columns) * cellHeight; }
};

// The sheet of frameCount frames (at least 1) of frameSize, with labels labelHeight high.
SheetLayout sheetLayout(PictureSize frameSize, std::int32_t frameCount, std::int32_t labelHeight);

// The box scaled to the frame's proportions, each side at least one pixel.
PictureSize fitInBox(PictureSize frame, std::int32_t box);

}  // namespace tubeoff::pictures
