#pragma once
// The contact sheet: every frame of a preview as a thumbnail in a grid, left to right
// and top to bottom in frame order, each labelled with its frame number and progress.
#include <cstdint>
#include <string>

#include "tubeoff/pictures/label_font.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

class ContactSheet {
public:
    // Thumbnails fit a square box of this side, keeping the frame's proportions.
    static constexpr std::int32_t kThumbnailBox = 192;
    static constexpr std::int32_t kMaxColumns = 10;

    ContactSheet(PictureSize frameSize, std::int32_t frameCount, const LabelFont& font);

    // Size every thumbnail passed to place must have.
    PictureSize thumbnailSize() const { return thumbnail_; }
    // Draws frame `index`'s thumbnail and its label into its cell.
    void place(std::int32_t index, const RgbImage& thumbnail, const std::string& label);

    const RgbImage& picture() const { return sheet_; }

private:
    const LabelFont& font_;
    PictureSize thumbnail_;
    std::int32_t columns_;
    std::int32_t cellWidth_;
    std::int32_t cellHeight_;
    RgbImage sheet_;
};

// The thumbnail box scaled to the frame's proportions, each side at least one pixel.
PictureSize fitInBox(PictureSize frame, std::int32_t box);

}  // namespace tubeoff::pictures
