#pragma once
// Drawing short text labels into pictures: DejaVu Sans through a TrueType rasteriser,
// or, when the font file is missing, a built-in line-segment font.
#include <cstdint>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

inline constexpr const char* kDefaultLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct LabelColour {
    std::uint8_t r, g, b;
};

class LabelFont {
public:
    // Loads the TrueType font at path; when it cannot be read or parsed, says so on
    // stderr and uses the built-in font.
    explicit LabelFont(const std::string& path = kDefaultLabelFont);

    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    bool usesTrueType() const { return trueType_; }
    // Height of one line of text in pixels.
    std::int32_t lineHeight() const;
    // Draws text with its top at y, starting at x, blended over the picture, clipped to it.
    void draw(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text, LabelColour colour) const;

private:
    void drawTrueType(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text,
                      LabelColour colour) const;
    void drawBuiltIn(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text,
                     LabelColour colour) const;

    std::vector<std::uint8_t> fontData_;
    stbtt_fontinfo info_{};
    bool trueType_ = false;
    float scale_ = 0.0f;
    std::int32_t ascent_ = 0;
};

}  // namespace tubeoff::pictures
