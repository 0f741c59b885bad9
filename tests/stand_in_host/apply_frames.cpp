/*
 * Builds guarded frames and passes them to an apply function through a record written byte by
 * byte. A caller fills a HostFrames first, with fillSeeded or fillFrom, and both keep a snapshot
 * of the output. applyToFrames then writes the frame addresses, progress and rectangle into the
 * record and makes the call. Afterwards outputBytes and outputBefore give the two states to
 * compare, and restoreOutput winds the output back to the snapshot.
 */
#include "apply_frames.h"

#include <cstring>

#include "support/seeded_bytes.h"
#include "tubeoff/float_bits.h"

namespace tubeoff::host {

namespace {
// EffApplyParams as the host lays it out: byte offsets of the fields the module reads.
constexpr std::size_t kRecordBytes = 72;
// Bytes 0 to 3, 16 to 19 and 24 to 51 have no offset here, so they still hold the marker when the
// record is passed on.
constexpr std::size_t kOutputAt = 4;
constexpr std::size_t kFrameHeaderAt = 8;
constexpr std::size_t kSourceAAt = 12;
constexpr std::size_t kSourceBAt = 20;
constexpr std::size_t kProgressAt = 52;
constexpr std::size_t kOriginXAt = 56;
constexpr std::size_t kOriginYAt = 60;
constexpr std::size_t kWidthAt = 64;
constexpr std::size_t kHeightAt = 68;
// The frame description record: frameWidth at byte 4, and nothing after it.
constexpr std::size_t kFrameHeaderBytes = 8;
constexpr std::size_t kFrameWidthAt = 4;
// Bytes the module must not need carry this marker.
constexpr std::uint8_t kUnreadMarker = 0xE7;

void put32(std::uint8_t* record, std::size_t at, std::uint32_t v)
{
    // The lowest byte goes first, so 0x3F800000 is stored as 00 00 80 3F.
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t twosComplement(std::int32_t v)
{
    return static_cast<std::uint32_t>(v);
}

std::size_t frameSize(std::int32_t frameWidth, std::int32_t frameHeight)
{
    // Neither size may be negative, because the conversion would turn it into a huge count.
    return static_cast<std::size_t>(hostRowStride(frameWidth)) * static_cast<std::size_t>(frameHeight);
}
}  // namespace

std::int32_t hostRowStride(std::int32_t frameWidth)
{
    // Width 5 needs 15 bytes, and 18 / 4 * 4 gives 16; width 4 needs 12 and stays at 12.
    return (3 * frameWidth + 3) / 4 * 4;
}

HostFrames::HostFrames(std::int32_t frameWidth, std::int32_t frameHeight, GuardedBlock::Flush flush)
    : frameWidth_(frameWidth), frameHeight_(frameHeight), stride_(hostRowStride(frameWidth)),
      output_(frameSize(frameWidth, frameHeight), flush), sourceA_(frameSize(frameWidth, frameHeight), flush),
      sourceB_(frameSize(frameWidth, frameHeight), flush)
{
}

void HostFrames::setSourcesReadOnly(bool readOnly)
{
    sourceA_.setReadOnly(readOnly);
    sourceB_.setReadOnly(readOnly);
}

void HostFrames::fillSeeded(std::uint64_t seed)
{
    // An earlier fill left the sources read-only, so writing to them without this would fault.
    setSourcesReadOnly(false);
    testing::SeededBytes bytes(seed);
    bytes.fill(output_.data(), output_.size());
    bytes.fill(sourceA_.data(), sourceA_.size());
    bytes.fill(sourceB_.data(), sourceB_.size());
    setSourcesReadOnly(true);
    outputBefore_ = outputBytes();
}

void HostFrames::fillFrom(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    setSourcesReadOnly(false);
    std::memset(output_.data(), 0, output_.size());
    // The length comes from the frame and not from the vector, so a and b must each hold at least
    // frameBytes() bytes.
    std::memcpy(sourceA_.data(), a.data(), sourceA_.size());
    std::memcpy(sourceB_.data(), b.data(), sourceB_.size());
    setSourcesReadOnly(true);
    outputBefore_ = outputBytes();
}

void HostFrames::restoreOutput()
{
    // Needs an earlier fill, since outputBefore_ is empty until then.
    std::memcpy(output_.data(), outputBefore_.data(), output_.size());
}

std::vector<std::uint8_t> HostFrames::outputBytes() const
{
    return std::vector<std::uint8_t>(output_.data(), output_.data() + output_.size());
}

std::int32_t applyToFrames(ApplyEffectFn apply, HostFrames& frames, const Rect& rect, float progress,
                           std::int32_t applyFlag)
{
    // The record stores only the address of this block, so it has to live until apply returns.
    GuardedBlock header(kFrameHeaderBytes);
    std::memset(header.data(), kUnreadMarker, kFrameHeaderBytes);
    put32(header.data(), kFrameWidthAt, twosComplement(frames.frameWidth()));
    header.setReadOnly(true);

    GuardedBlock record(kRecordBytes);
    std::uint8_t* r = record.data();
    std::memset(r, kUnreadMarker, kRecordBytes);
    put32(r, kOutputAt, addressOf(frames.output()));
    put32(r, kFrameHeaderAt, addressOf(header.data()));
    put32(r, kSourceAAt, addressOf(frames.sourceA()));
    put32(r, kSourceBAt, addressOf(frames.sourceB()));
    put32(r, kProgressAt, bitsOfFloat(progress));
    // Origins and sizes may be negative or zero here; they are passed on unchecked, which lets a
    // test hand over an empty rectangle.
    put32(r, kOriginXAt, twosComplement(rect.originX));
    put32(r, kOriginYAt, twosComplement(rect.originY));
    put32(r, kWidthAt, twosComplement(rect.width));
    put32(r, kHeightAt, twosComplement(rect.height));
    record.setReadOnly(true);

    return apply(applyFlag, record.data());
}

}  // namespace tubeoff::host
