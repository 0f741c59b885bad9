/*
 * Takes apart and rebuilds the records in which MP4-style containers keep H.264 parameter sets,
 * reads the HEVC counterpart, and turns start-code streams into length-prefixed units.
 * besideEachOther joins these pieces: it splits an encoder's headers into units, reads each set's
 * id through BitReader, and adds the sets to an existing record if no id is taken. Readers return
 * nullopt on input that is cut short or does not fit.
 */
#include "parameter_sets.h"

#include <set>

namespace tubeoff::media {

namespace {

constexpr int kSpsType = 7;
constexpr int kPpsType = 8;
constexpr std::uint8_t kConfigVersion = 1;
constexpr std::size_t kConfigHeader = 6;  // version, profile, compatibility, level, length size, SPS count
constexpr std::size_t kMostUnits = 31;      // an avcC record counts its SPS units in five bits
constexpr std::size_t kMostPpsUnits = 255;  // and its PPS units in a byte

// The H.264 type is the low five bits of the first byte: 0x67 gives 7 and 0x68 gives 8. An empty
// unit gives -1, which matches no type.
int unitType(const Bytes& unit) { return unit.empty() ? -1 : unit[0] & 0x1f; }

// Reads units of a two-byte length each; false when the record is cut short.
bool readUnits(const std::uint8_t* data, std::size_t size, std::size_t& at, std::size_t count, std::vector<Bytes>& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 2 > size) return false;
        // High byte first: 0x01 0x02 is 258 bytes.
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        // Units read so far stay in out on failure; the parsers here then drop the whole config.
        if (at + length > size) return false;
        out.emplace_back(data + at, data + at + length);
        at += length;
    }
    return true;
}

void writeUnits(const std::vector<Bytes>& units, Bytes& out)
{
    for (const Bytes& unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(unit.size() & 0xff));
        out.insert(out.end(), unit.begin(), unit.end());
    }
}

// Exp-Golomb numbers from a unit's payload, its emulation-prevention bytes taken out.
class BitReader {
public:
    // Copies the unit from byte from onwards, an offset counted before any byte is removed. A 3
    // after two zeros is dropped and the count restarts: 00 00 03 01 becomes 00 00 01.
    BitReader(const Bytes& unit, std::size_t from)
    {
        int zeros = 0;
        for (std::size_t i = from; i < unit.size(); ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = unit[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(unit[i]);
        }
    }
    // Counts n zero bits up to the first one bit, reads n more bits and adds 2^n - 1. For 00101, n
    // is 2 and the rest is 01, so the result is 3 + 1 = 4.
    std::optional<std::uint32_t> unsignedGolomb()
    {
        int leading = 0;
        for (;;) {
            const auto bit = next();
            if (!bit) return std::nullopt;
            if (*bit) break;
            // More than 31 zeros could give a value too large for 32 bits.
            if (++leading > 31) return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < leading; ++i) {
            const auto bit = next();
            if (!bit) return std::nullopt;
            value = value << 1 | *bit;
        }
        return (std::uint32_t{1} << leading) - 1 + value;
    }

private:
    std::optional<std::uint32_t> next()
    {
        if (bit_ >= bytes_.size() * 8) return std::nullopt;
        // Bits are taken from the highest of each byte down.
        const std::uint32_t value = bytes_[bit_ / 8] >> (7 - bit_ % 8) & 1;
        ++bit_;
        return value;
    }
    Bytes bytes_;
    std::size_t bit_ = 0;
};

}  // namespace

std::optional<AvcConfig> parseAvcConfig(const std::uint8_t* data, std::size_t size)
{
    // The shortest record accepted is the header plus the byte that counts the PPS units.
    if (!data || size < kConfigHeader + 1 || data[0] != kConfigVersion) return std::nullopt;
    AvcConfig config;
    config.profile = data[1];
    config.compatibility = data[2];
    config.level = data[3];
    config.lengthSize = (data[4] & 3) + 1;
    std::size_t at = kConfigHeader;
    if (!readUnits(data, size, at, data[5] & 0x1f, config.sps)) return std::nullopt;
    if (at >= size) return std::nullopt;
    const std::size_t ppsCount = data[at++];
    if (!readUnits(data, size, at, ppsCount, config.pps)) return std::nullopt;
    // Whatever follows the PPS units is kept as it is, so writeAvcConfig can put it back.
    config.tail.assign(data + at, data + size);
    return config;
}

Bytes writeAvcConfig(const AvcConfig& config)
{
    // The reserved high bits are written as ones: a length size of 4 gives 0xff and one SPS gives
    // 0xe1. The SPS count must fit in five bits or it would spill into them.
    Bytes out = {kConfigVersion, config.profile, config.compatibility, config.level,
                 static_cast<std::uint8_t>(0xfc | (config.lengthSize - 1)),
                 static_cast<std::uint8_t>(0xe0 | config.sps.size())};
    writeUnits(config.sps, out);
    out.push_back(static_cast<std::uint8_t>(config.pps.size()));
    writeUnits(config.pps, out);
    out.insert(out.end(), config.tail.begin(), config.tail.end());
    return out;
}

// Splits at each 00 00 01. Until the first code is found start is SIZE_MAX, so bytes before it are
// dropped.
std::vector<Bytes> annexBUnits(const std::uint8_t* data, std::size_t size)
{
    std::vector<Bytes> units;
    std::size_t i = 0;
    std::size_t start = SIZE_MAX;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != SIZE_MAX) {
                std::size_t end = i;
                while (end > start && data[end - 1] == 0) --end;  // trailing zeros and a four-byte code's first
                units.emplace_back(data + start, data + end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit runs to the end of the data, trailing zeros included; a start code with
    // nothing after it adds no unit.
    if (start != SIZE_MAX && start < size) units.emplace_back(data + start, data + size);
    return units;
}

Bytes lengthPrefixedUnits(const std::vector<Bytes>& units, int lengthSize)
{
    Bytes out;
    for (const Bytes& unit : units) {
        // Highest byte first: a 5-byte unit with a length size of 4 gets 00 00 00 05 in front.
        for (int b = lengthSize - 1; b >= 0; --b) out.push_back(static_cast<std::uint8_t>(unit.size() >> (8 * b)));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes lengthPrefixed(const std::uint8_t* data, std::size_t size, int lengthSize)
{
    return lengthPrefixedUnits(annexBUnits(data, size), lengthSize);
}

std::optional<HevcConfig> parseHevcConfig(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 23;  // through lengthSizeMinusOne and the array count
    if (!data || size < kHeader || data[0] != kConfigVersion) return std::nullopt;
    HevcConfig config;
    config.lengthSize = (data[21] & 3) + 1;
    std::size_t at = kHeader;
    for (int array = 0; array < data[22]; ++array) {
        if (at + 3 > size) return std::nullopt;
        // The array's first byte, its unit type, is skipped: units of all arrays go into one list
        // in record order.
        const std::size_t count = static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (!readUnits(data, size, at, count, config.units)) return std::nullopt;
    }
    return config;
}

std::optional<std::uint32_t> parameterSetId(const Bytes& unit)
{
    constexpr std::size_t kSpsIdAt = 4;  // after the header, profile, constraint flags and level
    constexpr std::size_t kPpsIdAt = 1;
    if (unitType(unit) == kSpsType) return BitReader(unit, kSpsIdAt).unsignedGolomb();
    if (unitType(unit) == kPpsType) return BitReader(unit, kPpsIdAt).unsignedGolomb();
    return std::nullopt;
}

// Returns config with the encoder's SPS and PPS units appended, or nullopt if an id is unreadable
// or already used, since a decoder would let the later set replace the earlier. Units of other
// types are left out.
std::optional<AvcConfig> besideEachOther(const AvcConfig& config, const std::uint8_t* headers, std::size_t size)
{
    AvcConfig both = config;
    std::set<std::uint32_t> spsIds;
    std::set<std::uint32_t> ppsIds;
    // An unreadable id is stored as UINT32_MAX, which cannot clash with a real one: the largest
    // number unsignedGolomb returns is 2^32 - 2.
    for (const Bytes& unit : config.sps) spsIds.insert(parameterSetId(unit).value_or(UINT32_MAX));
    for (const Bytes& unit : config.pps) ppsIds.insert(parameterSetId(unit).value_or(UINT32_MAX));
    for (const Bytes& unit : annexBUnits(headers, size)) {
        const auto id = parameterSetId(unit);
        if (unitType(unit) == kSpsType) {
            if (!id || !spsIds.insert(*id).second) return std::nullopt;
            both.sps.push_back(unit);
        } else if (unitType(unit) == kPpsType) {
            if (!id || !ppsIds.insert(*id).second) return std::nullopt;
            both.pps.push_back(unit);
        }
    }
    // Beyond these counts writeAvcConfig could not store the numbers in their fields.
    if (both.sps.size() > kMostUnits || both.pps.size() > kMostPpsUnits) return std::nullopt;
    return both;
}

}  // namespace tubeoff::media
