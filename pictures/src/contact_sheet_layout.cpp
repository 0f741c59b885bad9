/*
 * Computes a sheet's grid from the frame size, the frame count and the label height, scaling the
 * frame's longer side to the box.
 */
#include "tubeoff/pictures/contact_sheet_layout.h"

#include <algorithm>

namespace tubeoff::pictures {

namespace {
std::int32_t scaledSide(std::int64_t side, std::int64_t longSide, std::int32_t box)
{
    // Rounded to nearest: a 720x480 frame in a box of 192 gets the height (480 * 192 + 360) / 720
    // = 128.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (side * box + longSide / 2) / longSide));
}
}  // namespace

PictureSize fitInBox(PictureSize frame, std::int32_t box)
{
    if (frame.width >= frame.height) return {box, scaledSide(frame.height, frame.width, box)};
    return {scaledSide(frame.width, frame.height, box), box};
}

SheetLayout sheetLayout(PictureSize frameSize, std::int32_t frameCount, std::int32_t labelHeight)
{
    SheetLayout layout;
    layout.thumbnail = fitInBox(frameSize, kSheetThumbnailBox);
    layout.columns = std::min(frameCount, kSheetMaxColumns);
    layout.cellWidth = std::max(layout.thumbnail.width, kSheetThumbnailBox) + kSheetGap;
    layout.cellHeight = layout.thumbnail.height + labelHeight + kSheetGap;
    // Rounds up, so 23 frames in 10 columns take (23 + 9) / 10 = 3 rows.
    const std::int32_t rows = (frameCount + layout.columns - 1) / layout.columns;
    layout.sheet = {kSheetGap + layout.columns * layout.cellWidth, kSheetGap + rows * layout.cellHeight};
    return layout;
}

}  // namespace tubeoff::pictures
