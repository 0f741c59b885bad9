/*
 * Converts pictures between packed pixels and frame memory, one line at a time. The frame
 * functions share the same stride and row helpers, so both directions agree on the layout and a
 * picture sent through rgbToFrame and frameToRgb comes back unchanged.
 */
#include "rgb_conversions.h"

#include <cstring>

#include "tubeoff/frame_layout.h"

namespace tubeoff::web {

namespace {

std::size_t frameStride(std::int32_t width)
{
    return static_cast<std::size_t>(rowStrideFor(width));
}

// Frame row holding the picture's line `line` (bottom line first).
std::size_t frameRowOf(std::int32_t line, std::int32_t height)
{
    return static_cast<std::size_t>(height - 1 - line);
}

}  // namespace

void rgbaToRgb(const std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t* rgb)
{
    for (std::size_t i = 0; i < pixelCount; ++i) std::memcpy(rgb + 3 * i, rgba + 4 * i, 3);
}

void rgbToRgba(const std::uint8_t* rgb, std::size_t pixelCount, std::uint8_t* rgba)
{
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::memcpy(rgba + 4 * i, rgb + 3 * i, 3);
        rgba[4 * i + 3] = 255;
    }
}

void rgbToFrame(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, std::uint8_t* frame)
{
    const std::size_t stride = frameStride(width);
    const std::size_t lineBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t line = 0; line < height; ++line) {
        const std::uint8_t* in = rgb + static_cast<std::size_t>(line) * lineBytes;
        std::uint8_t* out = frame + frameRowOf(line, height) * stride;
        // Swaps the outer bytes of each pixel. Source and destination must be separate, since
        // out[i] is written before in[i] is read.
        for (std::size_t i = 0; i < lineBytes; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
        // At width 5 a line has 15 bytes in a 16-byte row, so one byte is cleared; at width 4
        // there is none.
        std::memset(out + lineBytes, 0, stride - lineBytes);
    }
}

void frameToRgb(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::uint8_t* rgb)
{
    const std::size_t stride = frameStride(width);
    const std::size_t lineBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t line = 0; line < height; ++line) {
        const std::uint8_t* in = frame + frameRowOf(line, height) * stride;
        std::uint8_t* out = rgb + static_cast<std::size_t>(line) * lineBytes;
        // Stops at lineBytes, so the row's padding never reaches the picture.
        for (std::size_t i = 0; i < lineBytes; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    }
}

void frameToRgba(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::uint8_t* rgba)
{
    const std::size_t stride = frameStride(width);
    for (std::int32_t line = 0; line < height; ++line) {
        const std::uint8_t* in = frame + frameRowOf(line, height) * stride;
        std::uint8_t* out = rgba + static_cast<std::size_t>(line) * static_cast<std::size_t>(width) * 4;
        // The pointers advance by 3 and 4 bytes per pixel; each line recomputes its start, which
        // skips the padding.
        for (std::int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
}

}  // namespace tubeoff::web
