#pragma once
// What the transition should make of two pictures, computed the plain way: each picture is
// laid out as the Windows host holds it (B, G, R bytes, rows padded to four bytes, the
// bottom line first), the core's reference renderer draws the whole frame, and the result
// is read back the same way. Written apart from the adapter so the two can be compared.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tubeoff/frame_layout.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing {

// A picture as frei0r hosts and image files hold it: the top line first, `channels`
// bytes a pixel (3 for RGB, 4 for RGBA), no row padding.
struct Picture {
    std::int32_t width;
    std::int32_t height;
    int channels;
    std::vector<std::uint8_t> bytes;

    std::size_t offset(std::int32_t x, std::int32_t line) const
    {
        return (static_cast<std::size_t>(line) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(channels);
    }
};

inline std::vector<std::uint8_t> hostLayoutOf(const Picture& picture)
{
    const std::int32_t stride = rowStrideFor(picture.width);
    std::vector<std::uint8_t> host(static_cast<std::size_t>(stride) * picture.height, 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* rgb = picture.bytes.data() + picture.offset(x, picture.height - 1 - y);
            std::uint8_t* bgr = host.data() + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x);
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    }
    return host;
}

// The picture of a host-layout frame, with alpha 255 when it has four channels.
inline Picture pictureOfHostLayout(const std::vector<std::uint8_t>& host, std::int32_t width, std::int32_t height,
                                   int channels)
{
    const std::int32_t stride = rowStrideFor(width);
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
    Picture picture{width, height, channels, std::vector<std::uint8_t>(bytes)};
    for (std::int32_t line = 0; line < height; ++line) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* bgr =
                host.data() + static_cast<std::size_t>(height - 1 - line) * stride + 3 * static_cast<std::size_t>(x);
            std::uint8_t* out = picture.bytes.data() + picture.offset(x, line);
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            if (channels == 4) out[3] = 255;
        }
    }
    return picture;
}

// The core's frame for clip A and clip B (same size and channels) at a host progress.
inline Picture coreMix(const Picture& clipA, const Picture& clipB, float progress)
{
    const std::vector<std::uint8_t> hostA = hostLayoutOf(clipA);
    const std::vector<std::uint8_t> hostB = hostLayoutOf(clipB);
    std::vector<std::uint8_t> hostOut(hostA.size(), 0);
    const WorkArea work =
        makeWorkArea(hostOut.data(), hostA.data(), hostB.data(), clipA.width, 0, 0, clipA.width, clipA.height);
    renderFrame(work, progress, Renderer::Reference);
    return pictureOfHostLayout(hostOut, clipA.width, clipA.height, clipA.channels);
}

// The picture itself with every alpha byte 255: what an end copy gives back.
inline Picture opaque(Picture picture)
{
    if (picture.channels == 4) {
        for (std::size_t i = 3; i < picture.bytes.size(); i += 4) picture.bytes[i] = 255;
    }
    return picture;
}

}  // namespace tubeoff::testing
