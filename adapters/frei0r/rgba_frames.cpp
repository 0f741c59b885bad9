#include "rgba_frames.h"

#include "tubeoff/frame_conversion.h"

namespace tubeoff::frei0r {

void rgbaToFrameMemory(const std::uint32_t* rgba, std::int32_t width, std::int32_t height, std::uint8_t* frame,
                       std::int32_t rowStride)
{
    pictureToFrameMemory(reinterpret_cast<const std::uint8_t*>(rgba), PictureFormat::Rgba, width, height, frame,
                         rowStride, RowOrder::BottomUp);
}

void frameMemoryToRgba(const std::uint8_t* frame, std::int32_t width, std::int32_t height, std::int32_t rowStride,
                       std::uint32_t* rgba)
{
    frameMemoryToPicture(frame, rowStride, RowOrder::BottomUp, width, height, reinterpret_cast<std::uint8_t*>(rgba),
                         PictureFormat::Rgba);
}

}  // namespace tubeoff::frei0r
