#pragma once
// The contact sheet: every frame of a preview as a thumbnail in a grid, left to right
// and top to bottom in frame order, each labelled with its frame number and progress.
#include <cstdint>
#include <string>

#include "tubeoff/pictures/contact_sheet_layout.h"
#include "tubeoff/pictures/label_font.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

class ContactSheet {
public:
    static constexpr std::int32_t kThumbnailBox = kSheetThumbnailBox;
    static constexpr std::int32_t kMaxColumns = kSheetMaxColumns;

    ContactSheet(PictureSize frameSize, std::int32_t frameCount, const LabelFont& font);

    // Size every thumbnail passed to place must have.
    PictureSize thumbnailSize() const { return layout_.thumbnail; }
    // Draws frame `index`'s thumbnail and its label into its cell.
    void place(std::int32_t index, const RgbImage& thumbnail, const std::string& label);

    const RgbImage& picture() const { return sheet_; }

private:
    const LabelFont& font_;
    SheetLayout layout_;
    RgbImage sheet_;
};

}  // namespace tubeoff::pictures
