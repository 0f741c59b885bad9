#pragma once
// The three frames of an apply call (output, clip A, clip B) as a host holds them: rows
// of 3-byte pixels padded to a multiple of four bytes, each frame in guarded memory so
// that a byte touched outside it faults. Source frames are read-only during calls.
#include <cstdint>
#include <vector>

#include "guarded_block.h"
#include "module.h"
#include "support/frame_set.h"

namespace tubeoff::host {

using tubeoff::testing::Rect;

// The host's row length for a frame width: 3 bytes per pixel rounded up to whole words.
std::int32_t hostRowStride(std::int32_t frameWidth);

class HostFrames {
public:
    HostFrames(std::int32_t frameWidth, std::int32_t frameHeight,
               GuardedBlock::Flush flush = GuardedBlock::Flush::End);

    // Fills output, clip A and clip B in that order from one seeded stream, exactly as
    // FrameSet does, and remembers the output's bytes.
    void fillSeeded(std::uint64_t seed);
    // Copies frames the caller supplies (stride x height bytes each); the output is zero.
    void fillFrom(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

    // Puts the remembered output bytes back, for the next call on the same pictures.
    void restoreOutput();

    std::int32_t frameWidth() const { return frameWidth_; }
    std::int32_t frameHeight() const { return frameHeight_; }
    std::int32_t stride() const { return stride_; }
    std::size_t frameBytes() const { return output_.size(); }

    std::uint8_t* output() { return output_.data(); }
    const std::uint8_t* sourceA() const { return sourceA_.data(); }
    const std::uint8_t* sourceB() const { return sourceB_.data(); }
    std::vector<std::uint8_t> outputBytes() const;
    const std::vector<std::uint8_t>& outputBefore() const { return outputBefore_; }

private:
    void setSourcesReadOnly(bool readOnly);

    std::int32_t frameWidth_;
    std::int32_t frameHeight_;
    std::int32_t stride_;
    GuardedBlock output_;
    GuardedBlock sourceA_;
    GuardedBlock sourceB_;
    std::vector<std::uint8_t> outputBefore_;
};

// Calls vxDLLApplyEffect the way a host does: an EffApplyParams record laid out byte by
// byte (unread bytes filled with a marker), ending at a guard page and read-only, with a
// frame description record likewise guarded. Returns the export's result.
std::int32_t applyToFrames(ApplyEffectFn apply, HostFrames& frames, const Rect& rect, float progress,
                           std::int32_t applyFlag = 1);

}  // namespace tubeoff::host
