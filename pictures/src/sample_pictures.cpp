/*
 * Generates two test pictures of a requested size by computing each pixel from its coordinates, so
 * no image files are needed. Colours are worked out in 64-bit integers and narrowed to bytes only
 * when put stores them, which makes the results the same on every run.
 */
#include "tubeoff/pictures/sample_pictures.h"

#include <cstdint>

namespace tubeoff::pictures {

namespace {

struct Rgb {
    // Wide and signed, because blending multiplies differences that may be negative.
    std::int64_t r, g, b;
};

void put(RgbImage& picture, std::int32_t x, std::int32_t y, Rgb c)
{
    // Neither the position nor the 0..255 range is checked here; callers must keep to both.
    std::uint8_t* p = picture.pixel(x, y);
    p[0] = static_cast<std::uint8_t>(c.r);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.b);
}

// a + (b - a) * t / span, for 0 <= t <= span; a when span is 0.
std::int64_t blend(std::int64_t a, std::int64_t b, std::int64_t t, std::int64_t span)
{
    // Multiplying before dividing keeps precision, and t == span gives b exactly. Division
    // truncates toward zero: from 60 to 20 at 1 of 3 is 60 - 13 = 47.
    return span == 0 ? a : a + (b - a) * t / span;
}

Rgb blend(Rgb a, Rgb b, std::int64_t t, std::int64_t span)
{
    return {blend(a.r, b.r, t, span), blend(a.g, b.g, t, span), blend(a.b, b.b, t, span)};
}

}  // namespace

RgbImage sampleColourBars(PictureSize size)
{
    // 75 % bars: white, yellow, cyan, green, magenta, red, blue.
    constexpr std::int64_t kOn = 191;
    constexpr Rgb kBars[] = {{kOn, kOn, kOn}, {kOn, kOn, 0}, {0, kOn, kOn}, {0, kOn, 0},
                             {kOn, 0, kOn},   {kOn, 0, 0},   {0, 0, kOn}};
    constexpr std::int64_t kBarCount = sizeof kBars / sizeof kBars[0];
    constexpr std::int32_t kGridSpacing = 12;

    RgbImage picture(size.width, size.height);
    // The bars take the top two thirds and a grey ramp the rest: 60 of 90 rows.
    const std::int64_t barsEnd = static_cast<std::int64_t>(size.height) * 2 / 3;
    for (std::int32_t y = 0; y < size.height; ++y) {
        for (std::int32_t x = 0; x < size.width; ++x) {
            Rgb c;
            if (y < barsEnd) {
                // As x stays below the width, the index stays below 7; at width 70 each bar is 10
                // columns wide.
                c = kBars[static_cast<std::int64_t>(x) * kBarCount / size.width];
            } else {
                // The span is width - 1 so that the last column reaches 255; a single column has
                // span 0 and stays black.
                const std::int64_t grey = blend(0, 255, x, size.width - 1);
                c = {grey, grey, grey};
            }
            if (x % kGridSpacing == 0 || y % kGridSpacing == 0) c = {c.r / 2, c.g / 2, c.b / 2};
            put(picture, x, y, c);
        }
    }
    return picture;
}

RgbImage sampleLandscape(PictureSize size)
{
    constexpr Rgb kSkyTop{20, 40, 120};
    constexpr Rgb kHorizon{180, 210, 240};
    constexpr Rgb kGroundNear{60, 140, 50};
    constexpr Rgb kGroundFar{20, 60, 20};
    constexpr Rgb kSun{255, 200, 60};

    RgbImage picture(size.width, size.height);
    const std::int64_t w = size.width;
    const std::int64_t h = size.height;
    // All positions scale with the size: a height of 100 puts the horizon at row 60 and the sun's
    // centre at row 35.
    const std::int64_t horizon = h * 3 / 5;
    const std::int64_t sunX = w * 7 / 10;
    const std::int64_t sunY = h * 7 / 20;
    const std::int64_t sunRadius = (w < h ? w : h) / 6;
    for (std::int64_t y = 0; y < h; ++y) {
        // Each part's span is its row count less one, so both end colours appear; a part of one
        // row gets its first colour.
        const Rgb background = y < horizon ? blend(kSkyTop, kHorizon, y, horizon - 1)
                                           : blend(kGroundNear, kGroundFar, y - horizon, h - 1 - horizon);
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t dx = x - sunX;
            const std::int64_t dy = y - sunY;
            // Comparing squares avoids a square root. A shorter side under 6 gives radius 0, which
            // still marks the centre pixel.
            const bool inSun = dx * dx + dy * dy <= sunRadius * sunRadius;
            put(picture, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), inSun ? kSun : background);
        }
    }
    return picture;
}

}  // namespace tubeoff::pictures
