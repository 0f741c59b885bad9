/*
 * Converts pictures to and from frame memory, whose rows are stride bytes apart and may run
 * bottom-up, with the first and third byte of each pixel swapped. The two conversions undo each
 * other when given the same row order.
 */
#include "frame_memory.h"

#include <cstddef>

#include "tubeoff/frame_layout.h"

namespace tubeoff::cli {

namespace {
// Picture line shown by frame row y.
std::int32_t pictureLine(std::int32_t y, std::int32_t height, RowOrder order)
{
    return order == RowOrder::TopDown ? y : height - 1 - y;
}

std::size_t rowStart(const FrameMemory& frame, std::int32_t y)
{
    // Both factors are widened before multiplying, so the offset in a large frame does not
    // overflow 32 bits.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride);
}
}  // namespace

FrameMemory blankFrame(std::int32_t width, std::int32_t height)
{
    FrameMemory frame;
    frame.width = width;
    frame.height = height;
    frame.stride = rowStrideFor(width);
    frame.bytes.assign(static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(height), 0);
    return frame;
}

FrameMemory toFrameMemory(const RgbImage& picture, RowOrder order)
{
    FrameMemory frame = blankFrame(picture.width, picture.height);
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* in = picture.pixel(0, pictureLine(y, frame.height, order));
        std::uint8_t* out = frame.bytes.data() + rowStart(frame, y);
        for (std::int32_t x = 0; x < frame.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return frame;
}

// The picture must already have the frame's size; it is not resized here.
void fromFrameMemory(const FrameMemory& frame, RowOrder order, RgbImage& picture)
{
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* in = frame.bytes.data() + rowStart(frame, y);
        std::uint8_t* out = picture.pixel(0, pictureLine(y, frame.height, order));
        for (std::int32_t x = 0; x < frame.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

}  // namespace tubeoff::cli
