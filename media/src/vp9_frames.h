#pragma once
// What a VP9 packet holds: one frame, or a superframe of several (an encoder's hidden
// alt-ref frames packed with the frame shown after them), each with its header telling
// whether it is a key frame and whether it is shown.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tubeoff::media {

struct Vp9Packet {
    bool startsWithKey = false;  // its first frame is a key frame: decoding can start here
    int shown = 0;               // frames it puts on screen
};

// nullopt when data is not a VP9 frame or superframe (a bad marker, sizes past its end).
std::optional<Vp9Packet> readVp9Packet(const std::uint8_t* data, std::size_t size);

}  // namespace tubeoff::media
