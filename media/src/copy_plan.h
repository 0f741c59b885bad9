#pragma once
// Which parts of the clips' video go into the output as their own packets: per clip, the
// run of whole groups of pictures between its transitions, from its first key frame
// after the incoming transition to its last key frame before the outgoing one. The
// frames around each transition are decoded, rendered and encoded by an encoder set up
// like the stream, so that both kinds of packet decode as one stream.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "av_support.h"
#include "colour_tags.h"
#include "parameter_sets.h"

namespace tubeoff::media {

// One clip's packets copied: output frames [from, to), packets [first, first + count)
// of its video stream in decode order. An output frame index is the packet's frame on
// the output's grid plus shift.
struct CopyWindow {
    std::size_t clip = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int64_t shift = 0;
    std::int64_t firstDecodeTime = 0;  // output frame; the window's packets are decoded one frame apart
    AVRational timeBase{1, 1};
    double originSeconds = 0.0;  // the clip's part's time 0 in its stream
};

// What the output's video stream is when packets are copied into it.
struct CopiedStream {
    ParametersPtr parameters;  // the first clip's stream, as the output declares it
    AVCodecID codec = AV_CODEC_ID_NONE;
    int lengthSize = 4;        // bytes of each unit's length in its samples
    AvcConfig config;          // H.264: its SPS and PPS units
    Bytes inBandSets;          // HEVC: its VPS, SPS and PPS, sent again before copied packets that follow encoded ones
    int delay = 0;             // frames between a frame's decode and display time
    std::uint32_t freeId = 0;  // the first SPS and PPS id the copied stream leaves free
};

// Everything needed to decide: each clip as mixed, and the output.
struct CopyClip {
    std::string path;
    double originSeconds = 0.0;  // the part's start in the stream's time
    std::int64_t start = 0;      // output frame of the part's first frame
    std::int64_t passFrom = 0;   // output frames shown from this clip alone: [passFrom, passTo)
    std::int64_t passTo = 0;
    bool endsWithClip = false;   // the part runs to the clip's end
    bool upright = true;         // shown as stored (no turn)
    bool still = false;
};
struct CopyRequest {
    std::vector<CopyClip> clips;
    AVRational fps{25, 1};
    std::int32_t width = 0;
    std::int32_t height = 0;
    AVRational aspect{1, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    ColourTags tags;
    AVCodecID codec = AV_CODEC_ID_NONE;  // the output's encoder's
    std::string encoderName;
    std::string containerName;
};

// Whether the output container (FFmpeg's muxer name) takes copied packets of codec:
// MP4/MOV and Matroska; WebM for VP9; M4V (FFmpeg's "ipod") for H.264 and AAC.
bool containerTakes(const std::string& container, AVCodecID codec);

// Ends the note on a later clip that is not copied because the first one is not.
inline constexpr const char* kNotAsTheFirst = ", as the first clip is not";

struct CopyPlan {
    std::vector<CopyWindow> windows;  // in output order
    CopiedStream stream;              // set when windows is not empty
    std::vector<std::string> notes;   // what is re-encoded and why, one line each
};

// Reads each clip's video packets (no decoding) and plans; a clip that cannot be copied
// gets a note saying why. Throws MediaError only for a clip that cannot be read.
CopyPlan planCopy(const CopyRequest& request);

// Reads the window's packets from the clip at path and hands each to write in decode
// order, as it is but for its timestamps and duration, which count output frames.
void copyPackets(const CopyWindow& window, const std::string& path, AVRational fps,
                 const std::function<void(AVPacket& packet)>& write);

}  // namespace tubeoff::media
