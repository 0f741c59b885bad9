/*
 * Finds where a clip's video ends when the header gives no length. taggedLength parses a text tag
 * and reads no packets; readPacketEnds goes through the rest of the file and keeps the latest end
 * seen, which costs more and leaves the input at its end. Both give seconds on the stream's own
 * clock, not counted from its first frame.
 */
#include "clip_length.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "tubeoff/mix.h"

namespace tubeoff::media {

namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kMostTaggedSeconds = 1e9;

// Reads exactly count digits and moves at past them; on failure at stays where it was.
std::optional<double> digitsAt(const std::string& text, std::size_t& at, std::size_t count)
{
    if (at + count > text.size()) return std::nullopt;
    double value = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10.0 + (c - '0');
    }
    at += count;
    return value;
}

// Packets come in decoding order, so a later packet can end earlier than one already seen.
void keepLatest(std::optional<double>& latest, double value)
{
    if (!latest || value > *latest) latest = value;
}

}  // namespace

std::optional<double> taggedLength(const AVStream& stream)
{
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    if (!tag || !tag->value) return std::nullopt;
    const std::string text = tag->value;
    const std::size_t firstColon = text.find(':');
    // The hours may have one to six digits; minutes and seconds need exactly two.
    if (firstColon == std::string::npos || firstColon == 0 || firstColon > 6) return std::nullopt;
    std::size_t at = 0;
    const auto hours = digitsAt(text, at, firstColon);
    ++at;
    const auto minutes = digitsAt(text, at, 2);
    if (!hours || !minutes || at >= text.size() || text[at] != ':') return std::nullopt;
    ++at;
    const auto wholeSeconds = digitsAt(text, at, 2);
    if (!wholeSeconds || *minutes >= kSecondsPerMinute || *wholeSeconds >= kSecondsPerMinute) return std::nullopt;
    double fraction = 0.0;
    // The fraction is optional, but a point must have at least one digit after it.
    if (at < text.size()) {
        if (text[at] != '.' || at + 1 == text.size()) return std::nullopt;
        double scale = 0.1;
        for (std::size_t i = at + 1; i < text.size(); ++i, scale /= 10.0) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            fraction += (text[i] - '0') * scale;
        }
    }
    // "00:01:02.500" gives (0 * 60 + 1) * 60 + 2 + 0.5 = 62.5.
    const double seconds = (*hours * kSecondsPerMinute + *minutes) * kSecondsPerMinute + *wholeSeconds + fraction;
    if (!(seconds > 0.0) || seconds > kMostTaggedSeconds) return std::nullopt;
    return seconds;
}

PacketEnds readPacketEnds(AVFormatContext& input, int videoStream, AVRational frameRate, const std::string& path)
{
    PacketEnds ends;
    PacketPtr packet = newPacket();
    // 25 fps gives 0.04 s; an unknown rate gives 0, so such a packet ends where it starts.
    const double frameSeconds = frameRate.num > 0 && frameRate.den > 0 ? av_q2d(av_inv_q(frameRate)) : 0.0;
    for (;;) {
        const int read = av_read_frame(&input, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) throw MediaError(path + ": cannot read to its end: " + errorText(read));
        const AVStream* stream = input.streams[packet->stream_index];
        // The decoding time stands in when a packet has no presentation time; with neither, the
        // packet is passed over.
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp != AV_NOPTS_VALUE && stream->time_base.num > 0 && stream->time_base.den > 0) {
            const double base = av_q2d(stream->time_base);
            const bool isVideo = packet->stream_index == videoStream;
            double end = static_cast<double>(stamp) * base;
            // In a 1/90000 time base, pts 9000 with duration 3600 ends at 0.1 + 0.04 = 0.14 s.
            if (packet->duration > 0) {
                end += static_cast<double>(packet->duration) * base;
            } else if (isVideo) {
                end += frameSeconds;
            }
            keepLatest(ends.data, end);
            if (isVideo) keepLatest(ends.video, end);
        }
        av_packet_unref(packet.get());
    }
    return ends;
}

}  // namespace tubeoff::media
