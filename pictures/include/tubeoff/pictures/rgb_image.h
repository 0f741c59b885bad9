#pragma once
// A picture as image files hold it: top line first, three bytes R, G, B per pixel,
// rows packed without padding.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tubeoff::pictures {

struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    RgbImage() = default;
    RgbImage(std::int32_t w, std::int32_t h)
        : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)
    {
    }
    // Takes rows already decoded: width * height * 3 bytes, top line first.
    RgbImage(std::int32_t w, std::int32_t h, std::vector<std::uint8_t>&& bytes) : width(w), height(h), rgb(std::move(bytes))
    {
    }

    std::uint8_t* pixel(std::int32_t x, std::int32_t y)
    {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
    }
    const std::uint8_t* pixel(std::int32_t x, std::int32_t y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
    }
};

struct PictureSize {
    std::int32_t width;
    std::int32_t height;
};

}  // namespace tubeoff::pictures
