#pragma once
// Which parts of the clips' sound go into the output as their own packets: per clip,
// the run of whole AAC frames heard from that clip alone, between its transitions. The
// sound around each transition is mixed and encoded again, the encoder started a few
// frames before the seam and run past the next one, and only its packets between the
// seams kept: each seam's overlapping frames then hold the same sound on both sides.
//
// Every packet of the output lies on one grid of frames (positions multiples of the
// frame size), so a clip's copied sound is moved onto it, by up to half a frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "av_support.h"
#include "encoding_choice.h"
#include "sound_track.h"

namespace tubeoff::media {

class Muxer;

// Packets [first, first + count) of a clip's sound stream, the first decoding to the
// output's samples from position on, each the next frame size on.
struct SoundRun {
    std::size_t clip = 0;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int64_t position = 0;
};

struct SoundCopyClip {
    std::string path;
    double originSeconds = 0.0;  // the part's start in the clip's time
    bool hasSound = false;
    bool still = false;
};

struct SoundCopyRequest {
    std::vector<SoundCopyClip> clips;
    SoundPlan plan;  // where each clip sounds, unshifted
    const AudioEncoding* encoding = nullptr;
    const AVOutputFormat* container = nullptr;
    std::string shownName;
};

struct SoundCopyPlan {
    std::vector<SoundRun> runs;         // in output order
    std::vector<std::int64_t> shifts;   // per clip: samples its sound moves on the grid
    int frameSamples = 0;
    std::vector<std::string> notes;     // a line for each clip whose sound is not copied, and why
    std::vector<std::string> reasons;   // the same lines' reasons alone
    std::string outputWhy;              // why no clip's sound can be copied into this output, if so
};

// Reads each clip's sound packets (no decoding) and plans the copied runs.
SoundCopyPlan planSoundCopy(const SoundCopyRequest& request);

// Writes the output's sound in order: the runs' packets as they are but for their
// timestamps, and between them what an encoder of the encoding makes of the track.
class SoundWriter {
public:
    SoundWriter(const SoundCopyPlan& plan, std::vector<std::string> paths, SoundTrack& track, SoundFramer& framer,
                const AudioEncoding& encoding, const AVOutputFormat& container, Muxer& muxer);
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Writes every packet that starts before sample.
    void writeUntil(std::int64_t sample);

private:
    struct Segment;
    bool writeCopied(Segment& segment, std::int64_t until);
    bool writeEncoded(Segment& segment, std::int64_t until);
    void feedEncoder(Segment& segment);

    std::vector<Segment> segments_;
    std::size_t current_ = 0;
    std::vector<std::string> paths_;
    int frameSamples_;
    SoundTrack& track_;
    SoundFramer& framer_;
    const AudioEncoding& encoding_;
    const AVOutputFormat& container_;
    Muxer& muxer_;
    PacketPtr packet_;
};

}  // namespace tubeoff::media
