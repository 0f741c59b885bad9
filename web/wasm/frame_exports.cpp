// The core's entry points as the page's worker calls them: whole-frame renders on frame
// memory laid out as the host's, and the conversions between that memory and the RGBA
// pixels of a canvas. Addresses are offsets into the module's memory.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "canvas_pixels.h"
#include "tubeoff/float_bits.h"
#include "tubeoff/frame_conversion.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/sequence/frame_progress.h"
#include "tubeoff/timeline.h"

namespace {

using tubeoff::floatFromBits;

constexpr std::int32_t kRendererFast = 0;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_row_stride(std::int32_t width)
{
    return tubeoff::rowStrideFor(width);
}

// Renders the whole output frame; renderer 0 is the optimised one, any other the
// straightforward formulas.
EMSCRIPTEN_KEEPALIVE void tubeoff_render(std::uint8_t* output, const std::uint8_t* clipA, const std::uint8_t* clipB,
                                         std::int32_t width, std::int32_t height, std::uint32_t progressBits,
                                         std::int32_t renderer)
{
    const tubeoff::WorkArea work = tubeoff::makeWorkArea(output, clipA, clipB, width, 0, 0, width, height);
    tubeoff::renderFrame(work, floatFromBits(progressBits),
                         renderer == kRendererFast ? tubeoff::Renderer::Fast : tubeoff::Renderer::Reference);
}

// The frames of a preview, and the bits of the progress frame k of count shows.
EMSCRIPTEN_KEEPALIVE std::int32_t tubeoff_preview_frames() { return tubeoff::sequence::kPreviewFrames; }

EMSCRIPTEN_KEEPALIVE std::uint32_t tubeoff_frame_progress_bits(std::int32_t k, std::int32_t count)
{
    return tubeoff::bitsOfFloat(tubeoff::sequence::frameProgress(k, count));
}

EMSCRIPTEN_KEEPALIVE const char* tubeoff_segment_name(std::uint32_t progressBits)
{
    return tubeoff::segmentName(tubeoff::classify(floatFromBits(progressBits)).segment);
}

// RGBA pixels (as a canvas holds them) to RGB, alpha dropped.
EMSCRIPTEN_KEEPALIVE void tubeoff_rgba_to_rgb(const std::uint8_t* rgba, std::uint32_t pixelCount, std::uint8_t* rgb)
{
    tubeoff::web::rgbaToRgb(rgba, pixelCount, rgb);
}

EMSCRIPTEN_KEEPALIVE void tubeoff_frame_to_rgba(const std::uint8_t* frame, std::int32_t width, std::int32_t height,
                                                std::uint8_t* rgba)
{
    tubeoff::frameMemoryToPicture(frame, tubeoff::rowStrideFor(width), tubeoff::RowOrder::BottomUp, width, height,
                                  rgba, tubeoff::PictureFormat::Rgba);
}

}  // extern "C"
