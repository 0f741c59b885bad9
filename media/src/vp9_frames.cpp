/*
 * Splits a packet into its frames and reads just enough of each header to tell key frames and
 * shown frames, without decoding. The sizes come first from frameSizes, then readHeader runs at
 * each running offset, and one bad size or header rejects the whole packet.
 */
#include "vp9_frames.h"

#include <vector>

namespace tubeoff::media {

namespace {

constexpr std::uint8_t kSuperframeMarkerMask = 0xe0;
constexpr std::uint8_t kSuperframeMarker = 0xc0;
constexpr int kFrameMarker = 2;

struct FrameHeader {
    bool key = false;
    bool shown = false;
};

// The first bits of a frame's uncompressed header.
std::optional<FrameHeader> readHeader(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return std::nullopt;
    std::size_t bit = 0;
    const auto next = [&]() -> int {
        const std::size_t byte = bit / 8;
        const int value = byte < size ? (data[byte] >> (7 - bit % 8)) & 1 : 0;
        ++bit;
        return value;
    };
    const int marker = next() << 1 | next();
    if (marker != kFrameMarker) return std::nullopt;
    const int low = next();
    // The profile's low bit is stored before its high bit.
    const int profile = next() << 1 | low;
    if (profile == 3 && next() != 0) return std::nullopt;
    FrameHeader header;
    // Such a header has no key or shown bits to read, so key stays false and a packet starting
    // with it is no place to begin decoding.
    if (next() == 1) {  // shows a frame decoded before
        header.shown = true;
        return header;
    }
    header.key = next() == 0;
    header.shown = next() == 1;
    return header;
}

// The sizes of a superframe's frames from the index at its end; one frame of the whole
// packet when it has no index.
std::optional<std::vector<std::size_t>> frameSizes(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t last = data[size - 1];
    if ((last & kSuperframeMarkerMask) != kSuperframeMarker) return std::vector<std::size_t>{size};
    // For a last byte of 0xc9 this gives 2 frames with 2-byte sizes, so the index takes 2 + 2 * 2
    // = 6 bytes, the marker byte standing at both its ends.
    const std::size_t frames = (last & 7u) + 1;
    const std::size_t bytes = ((last >> 3) & 3u) + 1;
    const std::size_t index = 2 + bytes * frames;
    if (index > size || data[size - index] != last) return std::vector<std::size_t>{size};
    std::vector<std::size_t> sizes;
    std::size_t total = index;
    const std::uint8_t* at = data + size - index + 1;
    for (std::size_t f = 0; f < frames; ++f) {
        std::size_t frame = 0;
        for (std::size_t b = 0; b < bytes; ++b) frame |= static_cast<std::size_t>(*at++) << (8 * b);
        // total starts at the index size and never passes size, so the subtraction cannot wrap; a
        // frame may not reach into the index.
        if (frame == 0 || frame > size - total) return std::nullopt;
        total += frame;
        sizes.push_back(frame);
    }
    return sizes;
}

}  // namespace

std::optional<Vp9Packet> readVp9Packet(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0) return std::nullopt;
    const std::optional<std::vector<std::size_t>> sizes = frameSizes(data, size);
    if (!sizes) return std::nullopt;
    Vp9Packet packet;
    std::size_t offset = 0;
    for (std::size_t f = 0; f < sizes->size(); ++f) {
        const std::optional<FrameHeader> header = readHeader(data + offset, (*sizes)[f]);
        if (!header) return std::nullopt;
        // Only the first frame decides this; a key frame later in the packet does not count.
        if (f == 0) packet.startsWithKey = header->key;
        if (header->shown) ++packet.shown;
        offset += (*sizes)[f];
    }
    return packet;
}

}  // namespace tubeoff::media
