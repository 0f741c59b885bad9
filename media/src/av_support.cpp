/*
 * Makes FFmpeg's failures into exceptions: an allocation that returns null throws std::bad_alloc,
 * and a negative error code throws MediaError.
 */
#include "av_support.h"

#include <new>

namespace tubeoff::media {

FramePtr newFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr newPacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

FramePtr referTo(const AVFrame* frame)
{
    FramePtr copy(av_frame_clone(frame));
    if (!copy) throw std::bad_alloc();
    return copy;
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void check(int code, const std::string& what)
{
    // Tested first, so that running out of memory is not reported as a fault of the clip.
    if (code == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (code < 0) throw MediaError(what + ": " + errorText(code));
}

}  // namespace tubeoff::media
