/*
 * Converts between packed RGB pictures and padded frame memory, setting up the frame's size and
 * stride here and leaving the pixel work to the shared conversion functions.
 */
#include "tubeoff/pictures/frame_memory.h"

#include <cstddef>

#include "tubeoff/frame_layout.h"

namespace tubeoff::pictures {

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
    pictureToFrameMemory(picture.rgb.data(), PictureFormat::Rgb, frame.width, frame.height, frame.bytes.data(),
                         frame.stride, order);
    return frame;
}

// The order must be the one the frame was filled with, or the picture comes out upside down. The
// picture's buffer is written in place and not resized.
void fromFrameMemory(const FrameMemory& frame, RowOrder order, RgbImage& picture)
{
    frameMemoryToPicture(frame.bytes.data(), frame.stride, order, frame.width, frame.height, picture.rgb.data(),
                         PictureFormat::Rgb);
}

}  // namespace tubeoff::pictures
