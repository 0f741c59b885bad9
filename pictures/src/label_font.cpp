/*
 * Draws a line of label text into an RGB picture, with a TrueType font when one can be loaded and
 * with the small font of stb_easy_font otherwise. The constructor settles that choice once, and
 * draw only follows it. Both drawing paths turn the text into pixels and hand each one to
 * blendPixel, which clips to the picture, so callers may place text partly outside it.
 */
#include "tubeoff/pictures/label_font.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tubeoff/pictures/contact_sheet_layout.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace tubeoff::pictures {

namespace {
constexpr float kTrueTypePixelHeight = static_cast<float>(kLabelTypeHeight);
constexpr std::int32_t kBuiltInScale = 2;        // the built-in glyphs are 7 pixels tall

// Blends colour over the pixel with coverage 0..255.
void blendPixel(RgbImage& target, std::int32_t x, std::int32_t y, LabelColour colour, std::uint32_t coverage)
{
    // Clipping happens here for both fonts, and it must precede pixel(), which is then asked only
    // for coordinates inside the picture.
    if (x < 0 || y < 0 || x >= target.width || y >= target.height || coverage == 0) return;
    std::uint8_t* p = target.pixel(x, y);
    const std::uint32_t fg[3] = {colour.r, colour.g, colour.b};
    for (int k = 0; k < 3; ++k) {
        // Adding 127 makes the division round to nearest: 10 under 200 at coverage 100 gives 21550
        // / 255 = 84.51, stored as 85. Coverage 255 yields the colour exactly.
        p[k] = static_cast<std::uint8_t>((p[k] * (255u - coverage) + fg[k] * coverage + 127u) / 255u);
    }
}
}  // namespace

LabelFont::LabelFont(const std::string& path)
{
    // A file that cannot be opened leaves fontData_ empty, which leads to the built-in font rather
    // than an exception.
    std::ifstream in(path, std::ios::binary);
    if (in) fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stb_truetype keeps a pointer into the data instead of copying it, so fontData_ must stay
    // unchanged for as long as info_ is used. Index 0 picks the first font of a collection.
    if (!fontData_.empty() &&
        stbtt_InitFont(&info_, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0))) {
        trueType_ = true;
        scale_ = stbtt_ScaleForPixelHeight(&info_, kTrueTypePixelHeight);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
        // Rounded to whole pixels so that the baseline falls on a pixel row.
        ascent_ = static_cast<std::int32_t>(std::lround(ascent * scale_));
    } else {
        std::fprintf(stderr, "tubeoff: note: cannot load the label font %s; using the built-in font\n", path.c_str());
    }
}

// The same for both fonts, so line spacing does not depend on whether the font file loaded.
std::int32_t LabelFont::lineHeight() const { return kLabelLineHeight; }

void LabelFont::draw(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text,
                     LabelColour colour) const
{
    if (trueType_) {
        drawTrueType(target, x, y, text, colour);
    } else {
        drawBuiltIn(target, x, y, text, colour);
    }
}

void LabelFont::drawTrueType(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text,
                             LabelColour colour) const
{
    // y is the top of the line, while stb_truetype places glyphs relative to the baseline.
    const std::int32_t baseline = y + ascent_;
    float pen = static_cast<float>(x);
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte is one codepoint from 0 to 255; the cast keeps bytes above 127 from becoming
        // negative.
        const int codepoint = static_cast<unsigned char>(text[i]);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_, codepoint, &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info_, codepoint, scale_, scale_, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0;
        const int gh = y1 - y0;
        // Only the drawing position is rounded and pen keeps its fraction, so errors do not add
        // up: advances of 6.4 from 0 put glyphs at 0, 6, 13 and 19.
        const auto left = static_cast<std::int32_t>(std::lround(pen));
        // A space has an empty box: nothing is drawn, but the pen still advances below.
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
            stbtt_MakeCodepointBitmap(&info_, glyph.data(), gw, gh, gw, scale_, scale_, codepoint);
            for (int gy = 0; gy < gh; ++gy) {
                for (int gx = 0; gx < gw; ++gx) {
                    // x0 already includes the left side bearing, so bearing is not added; y0 is
                    // negative for rows above the baseline.
                    blendPixel(target, left + x0 + gx, baseline + y0 + gy, colour,
                               glyph[static_cast<std::size_t>(gy) * gw + gx]);
                }
            }
        }
        pen += static_cast<float>(advance) * scale_;
        if (i + 1 < text.size()) {
            const int next = static_cast<unsigned char>(text[i + 1]);
            pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info_, codepoint, next)) * scale_;
        }
    }
}

void LabelFont::drawBuiltIn(RgbImage& target, std::int32_t x, std::int32_t y, const std::string& text,
                            LabelColour colour) const
{
    // Quads of four vertices, 16 bytes each: x, y, z as floats, then four colour bytes.
    struct Vertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    // Room for far more segments than any glyph has; the font never writes past the end.
    std::vector<Vertex> vertices(text.size() * 4 * 64 + 4);
    // The font's function takes a non-const char pointer, hence the copy.
    std::string mutableText = text;
    // The null colour selects the font's default, which is never read back: the pixels take their
    // colour from the argument.
    const int quads = stb_easy_font_print(0.0f, 0.0f, mutableText.data(), nullptr, vertices.data(),
                                          static_cast<int>(vertices.size() * sizeof(Vertex)));
    for (int q = 0; q < quads; ++q) {
        const Vertex* v = &vertices[static_cast<std::size_t>(q) * 4];
        // Axis-aligned quads on whole pixel coordinates: corners 0 and 2 span it.
        const auto qx0 = static_cast<std::int32_t>(std::floor(v[0].x)) * kBuiltInScale;
        const auto qy0 = static_cast<std::int32_t>(std::floor(v[0].y)) * kBuiltInScale;
        const auto qx1 = static_cast<std::int32_t>(std::ceil(v[2].x)) * kBuiltInScale;
        const auto qy1 = static_cast<std::int32_t>(std::ceil(v[2].y)) * kBuiltInScale;
        // The ranges are half-open: a quad from (3, 1) to (4, 3) scales to columns 6 and 7 and
        // rows 2 to 5, drawn two rows lower.
        for (std::int32_t py = qy0; py < qy1; ++py) {
            for (std::int32_t px = qx0; px < qx1; ++px) blendPixel(target, x + px, y + py + 2, colour, 255);
        }
    }
}

}  // namespace tubeoff::pictures
