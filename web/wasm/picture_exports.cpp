// Clip frames for the page: the built-in samples drawn at any size, pictures stretched
// to the output size by the same resampler and settings as the command-line renderer,
// and contact-sheet thumbnails. Every function returns 0 when memory runs out, leaving
// its output untouched.
#include <emscripten/emscripten.h>
#include <stb_image_resize.h>

#include <cstdint>
#include <cstdlib>

#include "canvas_pixels.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/pictures/contact_sheet_layout.h"
#include "tubeoff/pictures/picture_limits.h"
#include "tubeoff/pictures/sample_pictures.h"

namespace {

std::size_t rgbBytes(std::int32_t width, std::int32_t height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// Whether `bytes` more can be allocated now; the sample drawing allocates its picture
// with operator new, which cannot report failure in a build without exceptions.
bool haveRoom(std::size_t bytes)
{
    void* probe = std::malloc(bytes);
    std::free(probe);
    return probe != nullptr;
}

// An RGB picture (top line first) into frame memory of its size, bottom line first.
void rgbToFrame(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, std::uint8_t* frame)
{
    tubeoff::pictureToFrameMemory(rgb, tubeoff::PictureFormat::Rgb, width, height, frame,
                                  tubeoff::rowStrideFor(width), tubeoff::RowOrder::BottomUp);
}

// Both sides stretched independently, as the command-line renderer fits a picture.
bool stretch(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, std::uint8_t* out,
             std::int32_t outWidth, std::int32_t outHeight)
{
    return stbir_resize_uint8(rgb, width, height, width * 3, out, outWidth, outHeight, outWidth * 3, 3) != 0;
}

}  // namespace

extern "C" {

// The largest width or height of a picture the page takes, as the command line does.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_max_picture_side() { return tubeoff::pictures::kMaxPictureSide; }

// The contact sheet of frameCount frames of the given size, laid out as the command-line
// preview lays its sheet out: out receives the thumbnail's width and height, the
// columns, the cell's width and height, the sheet's width and height, the gap, the
// label's line height and its type height, 10 numbers.
EMSCRIPTEN_KEEPALIVE void tubeoff_sheet_layout(std::int32_t frameWidth, std::int32_t frameHeight,
                                               std::int32_t frameCount, std::int32_t* out)
{
    namespace p = tubeoff::pictures;
    const p::SheetLayout layout = p::sheetLayout({frameWidth, frameHeight}, frameCount, p::kLabelLineHeight);
    const std::int32_t values[] = {layout.thumbnail.width, layout.thumbnail.height, layout.columns,
                                   layout.cellWidth,       layout.cellHeight,       layout.sheet.width,
                                   layout.sheet.height,    p::kSheetGap,            p::kLabelLineHeight,
                                   p::kLabelTypeHeight};
    for (std::size_t i = 0; i < sizeof values / sizeof values[0]; ++i) out[i] = values[i];
}

// The size of the samples when no picture gives one: 0 for the width, 1 for the height.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_sample_side(std::int32_t which)
{
    return which == 0 ? tubeoff::pictures::kSampleSize.width : tubeoff::pictures::kSampleSize.height;
}

// Sample 0 (clip A's colour bars) or 1 (clip B's landscape) as frame memory.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_draw_sample(std::int32_t which, std::int32_t width, std::int32_t height,
                                                      std::uint8_t* frame)
{
    if (!haveRoom(2 * rgbBytes(width, height))) return 0;
    const tubeoff::pictures::PictureSize size{width, height};
    const tubeoff::pictures::RgbImage picture =
        which == 0 ? tubeoff::pictures::sampleColourBars(size) : tubeoff::pictures::sampleLandscape(size);
    rgbToFrame(picture.rgb.data(), width, height, frame);
    return 1;
}

// An RGB picture (top line first) as frame memory of the output size, stretched when
// the sizes differ.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_fit_picture(const std::uint8_t* rgb, std::int32_t width,
                                                      std::int32_t height, std::int32_t outWidth,
                                                      std::int32_t outHeight, std::uint8_t* frame)
{
    if (width == outWidth && height == outHeight) {
        rgbToFrame(rgb, width, height, frame);
        return 1;
    }
    auto* scaled = static_cast<std::uint8_t*>(std::malloc(rgbBytes(outWidth, outHeight)));
    if (scaled == nullptr) return 0;
    const bool ok = stretch(rgb, width, height, scaled, outWidth, outHeight);
    if (ok) rgbToFrame(scaled, outWidth, outHeight, frame);
    std::free(scaled);
    return ok ? 1 : 0;
}

// A rendered frame shrunk to a thumbnail, as opaque RGBA with the top line first.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_thumbnail(const std::uint8_t* frame, std::int32_t width,
                                                    std::int32_t height, std::int32_t thumbWidth,
                                                    std::int32_t thumbHeight, std::uint8_t* rgba)
{
    auto* picture = static_cast<std::uint8_t*>(std::malloc(rgbBytes(width, height)));
    auto* thumb = static_cast<std::uint8_t*>(std::malloc(rgbBytes(thumbWidth, thumbHeight)));
    bool ok = picture != nullptr && thumb != nullptr;
    if (ok) {
        tubeoff::frameMemoryToPicture(frame, tubeoff::rowStrideFor(width), tubeoff::RowOrder::BottomUp, width,
                                      height, picture, tubeoff::PictureFormat::Rgb);
        ok = stretch(picture, width, height, thumb, thumbWidth, thumbHeight);
    }
    if (ok) tubeoff::web::rgbToRgba(thumb, static_cast<std::size_t>(thumbWidth) * thumbHeight, rgba);
    std::free(picture);
    std::free(thumb);
    return ok ? 1 : 0;
}

}  // extern "C"
