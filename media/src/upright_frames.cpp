/*
 * Works out how a stored picture must be turned to stand upright, and builds the turned copy.
 * Stream side data or a tag is reduced by orientationOf to one transpose and two flips;
 * uprightSize and turnedUpright both read that same Orientation, so size and pixels agree. Copying
 * runs over the upright picture and looks up the stored pixel for each place, plane by plane.
 */
#include "upright_frames.h"

#include "pixel_planes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tubeoff::media {

namespace {

// The display matrix maps a stored pixel (x, y) to x' = a x + c y, y' = b x + d y (and a
// translation); a quarter turn or a mirror has one of a, c and one of b, d non-zero.
Orientation fromMatrix(const std::int32_t* m)
{
    const double a = m[0];
    const double b = m[1];
    const double c = m[3];
    const double d = m[4];
    Orientation turn;
    // Only signs and relative sizes count, so fixed-point matrices and the plain 0, 1, -1 table
    // below give the same answer. The larger pair tells whether x' follows stored x or stored y.
    if (std::fabs(a) + std::fabs(d) >= std::fabs(b) + std::fabs(c)) {
        turn.flipX = a < 0.0;
        turn.flipY = d < 0.0;
    } else {
        turn.transpose = true;
        turn.flipX = c < 0.0;
        turn.flipY = b < 0.0;
    }
    return turn;
}

bool wholeNumber(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // Rejects empty text and trailing characters: "90" passes, "90deg" does not and leaves the
    // clip unturned.
    return end != text && *end == '\0';
}

}  // namespace

Orientation orientationOf(const AVStream& stream)
{
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix) return fromMatrix(matrix);
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "rotate", nullptr, 0);
    long degrees = 0;
    if (!tag || !wholeNumber(tag->value, degrees)) return Orientation{};
    // The tag turns clockwise; a, b, c, d of the display matrix of each quarter turn.
    constexpr std::int32_t kQuarterTurns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    // Adding 360 lifts negative remainders and 45 rounds to the nearest quarter: -90 gives 315 /
    // 90 = 3, the same as 270, while 44 gives 0 and 45 gives 1.
    const long quarters = (((degrees % 360) + 360 + 45) % 360) / 90;
    const std::int32_t* turn = kQuarterTurns[quarters];
    const std::int32_t tagged[9] = {turn[0], turn[1], 0, turn[2], turn[3], 0, 0, 0, 1};
    return fromMatrix(tagged);
}

void uprightSize(const Orientation& turn, std::int32_t width, std::int32_t height, std::int32_t& uprightWidth,
                 std::int32_t& uprightHeight)
{
    uprightWidth = turn.transpose ? height : width;
    uprightHeight = turn.transpose ? width : height;
}

FramePtr turnedUpright(const AVFrame& frame, const Orientation& turn)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    PlaneLayout layout;
    if (!planeLayout(format, layout)) {
        throw MediaError(std::string("cannot turn frames of pixel format ") + av_get_pix_fmt_name(format) +
                         " upright (--no-autorotate keeps them as stored)");
    }
    FramePtr out = newFrame();
    out->format = frame.format;
    uprightSize(turn, frame.width, frame.height, out->width, out->height);
    check(av_frame_get_buffer(out.get(), 0), "turning a frame upright");
    check(av_frame_copy_props(out.get(), &frame), "turning a frame upright");
    // The copied properties include the display matrix; left in place, it would ask a later reader
    // to turn the picture again.
    av_frame_remove_side_data(out.get(), AV_FRAME_DATA_DISPLAYMATRIX);
    if (turn.transpose) out->sample_aspect_ratio = AVRational{frame.sample_aspect_ratio.den, frame.sample_aspect_ratio.num};

    for (int p = 0; p < layout.planes; ++p) {
        // Rounds up so that odd sizes keep their last chroma sample: width 5 with shift 1 has 3.
        const int outWidth = AV_CEIL_RSHIFT(out->width, layout.shiftX[p]);
        const int outHeight = AV_CEIL_RSHIFT(out->height, layout.shiftY[p]);
        const auto bytes = static_cast<std::size_t>(layout.bytes[p]);
        const std::ptrdiff_t inStride = frame.linesize[p];
        for (int y = 0; y < outHeight; ++y) {
            std::uint8_t* row = out->data[p] + static_cast<std::ptrdiff_t>(y) * out->linesize[p];
            const int uy = turn.flipY ? outHeight - 1 - y : y;
            for (int x = 0; x < outWidth; ++x) {
                const int ux = turn.flipX ? outWidth - 1 - x : x;
                // The flips apply before the axes swap. A 4x2 picture turned 90 degrees clockwise
                // becomes 2x4, and its pixel (0, 0) has ux = 1, uy = 0: stored column 0, row 1.
                const std::ptrdiff_t column = turn.transpose ? uy : ux;
                const std::ptrdiff_t line = turn.transpose ? ux : uy;
                std::memcpy(row + static_cast<std::ptrdiff_t>(x) * layout.bytes[p],
                            frame.data[p] + line * inStride + column * layout.bytes[p], bytes);
            }
        }
    }
    return out;
}

}  // namespace tubeoff::media
