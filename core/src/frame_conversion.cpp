/*
 * Converts between pictures whose lines follow each other without padding and frames of three-byte
 * pixels with their own row stride, reversing the component order either way. The public functions
 * pick a template instance by picture format. Its loops walk the frame rows in memory order and
 * ask lineOffset for the matching picture line, so the row order affects only the picture side.
 */
#include "tubeoff/frame_conversion.h"

#include <cstddef>

#include "tubeoff/work_area.h"

namespace tubeoff {

namespace {

// Where the picture line shown by frame row y starts.
std::size_t lineOffset(std::int32_t y, std::int32_t height, RowOrder order, std::size_t lineBytes)
{
    const std::int32_t line = order == RowOrder::TopDown ? y : height - 1 - y;
    return static_cast<std::size_t>(line) * lineBytes;
}

std::size_t rowOffset(std::int32_t y, std::int32_t rowStride)
{
    // Both factors are widened first, so the product is not bound by the 32-bit signed range;
    // rowStride must not be negative.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowStride);
}

// The picture's bytes per pixel as a constant of each loop, so neither format pays for
// the other inside it.
template <int PictureBytes>
void toFrame(const std::uint8_t* picture, std::int32_t width, std::int32_t height, std::uint8_t* frame,
             std::int32_t rowStride, RowOrder order)
{
    const std::size_t lineBytes = static_cast<std::size_t>(width) * PictureBytes;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = picture + lineOffset(y, height, order, lineBytes);
        std::uint8_t* out = frame + rowOffset(y, rowStride);
        for (std::int32_t x = 0; x < width; ++x, in += PictureBytes, out += 3) {
            // Components 0 and 2 trade places. A fourth picture byte is stepped over, so its value
            // is lost.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

template <int PictureBytes>
void fromFrame(const std::uint8_t* frame, std::int32_t rowStride, RowOrder order, std::int32_t width,
               std::int32_t height, std::uint8_t* picture)
{
    const std::size_t lineBytes = static_cast<std::size_t>(width) * PictureBytes;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = frame + rowOffset(y, rowStride);
        std::uint8_t* out = picture + lineOffset(y, height, order, lineBytes);
        for (std::int32_t x = 0; x < width; ++x, in += 3, out += PictureBytes) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // The frame stores no fourth component, so a picture taken through a frame and back
            // comes out opaque.
            if constexpr (PictureBytes == 4) out[3] = kOpaqueByte;
        }
    }
}
}  // namespace

void pictureToFrameMemory(const std::uint8_t* picture, PictureFormat format, std::int32_t width,
                          std::int32_t height, std::uint8_t* frame, std::int32_t rowStride, RowOrder order)
{
    if (format == PictureFormat::Rgba) {
        toFrame<4>(picture, width, height, frame, rowStride, order);
    } else {
        toFrame<3>(picture, width, height, frame, rowStride, order);
    }
}

void frameMemoryToPicture(const std::uint8_t* frame, std::int32_t rowStride, RowOrder order, std::int32_t width,
                          std::int32_t height, std::uint8_t* picture, PictureFormat format)
{
    if (format == PictureFormat::Rgba) {
        fromFrame<4>(frame, rowStride, order, width, height, picture);
    } else {
        fromFrame<3>(frame, rowStride, order, width, height, picture);
    }
}

}  // namespace tubeoff
