#pragma once
// How long a clip's video lasts when its stream's header does not say: the length a
// Matroska muxer records in the stream's DURATION tag, else the end of its last packet,
// found by reading the packets to the end of the file, as players do.
#include <optional>

#include "av_support.h"

namespace tubeoff::media {

// Seconds from the stream's "DURATION" tag ("HH:MM:SS.fraction"); nullopt when there is
// none or it is malformed.
std::optional<double> taggedLength(const AVStream& stream);

struct PacketEnds {
    std::optional<double> video;  // seconds: the latest pts + duration of videoStream
    std::optional<double> data;   // the latest end over every stream
};

// Reads every remaining packet of input (it is left at its end). A packet without a
// duration lasts one frame at frameRate (video) or nothing. Throws MediaError naming
// path when the file cannot be read.
PacketEnds readPacketEnds(AVFormatContext& input, int videoStream, AVRational frameRate, const std::string& path);

}  // namespace tubeoff::media
