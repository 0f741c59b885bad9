#pragma once
// H.264 parameter sets as MP4 and Matroska carry them: the avcC record of the stream's
// SPS and PPS units, and samples of NAL units each behind its length. Encoders hand out
// Annex B (units behind start codes), which is turned into that form here.
#include <cstdint>
#include <optional>
#include <vector>

namespace tubeoff::media {

using Bytes = std::vector<std::uint8_t>;

struct AvcConfig {
    std::uint8_t profile = 0;
    std::uint8_t compatibility = 0;
    std::uint8_t level = 0;
    int lengthSize = 4;  // bytes of each unit's length in a sample
    std::vector<Bytes> sps;
    std::vector<Bytes> pps;
    Bytes tail;  // the profile's extension (chroma format, bit depths), kept as it is
};

// An HEVC stream's hvcC record: the bytes of each unit's length in a sample, and its
// VPS, SPS and PPS units in order.
struct HevcConfig {
    int lengthSize = 4;
    std::vector<Bytes> units;
};
std::optional<HevcConfig> parseHevcConfig(const std::uint8_t* data, std::size_t size);

// Units each behind its length of lengthSize bytes.
Bytes lengthPrefixedUnits(const std::vector<Bytes>& units, int lengthSize);

// nullopt when data is not an avcC record.
std::optional<AvcConfig> parseAvcConfig(const std::uint8_t* data, std::size_t size);
Bytes writeAvcConfig(const AvcConfig& config);

// The NAL units of an Annex B byte stream, without their start codes.
std::vector<Bytes> annexBUnits(const std::uint8_t* data, std::size_t size);
// The units of an Annex B byte stream, each behind its length of lengthSize bytes.
Bytes lengthPrefixed(const std::uint8_t* data, std::size_t size, int lengthSize);

// The id an SPS or PPS unit declares (the first Exp-Golomb number after the header and,
// for an SPS, its profile and level); nullopt when the unit is neither or cut short.
std::optional<std::uint32_t> parameterSetId(const Bytes& unit);

// The config's SPS and PPS units and those of the Annex B headers beside them: one
// record a decoder reads both streams' units from. nullopt when an id is taken twice.
std::optional<AvcConfig> besideEachOther(const AvcConfig& config, const std::uint8_t* headers, std::size_t size);

}  // namespace tubeoff::media
