#pragma once
// Three host-style frames (output, clip A, clip B) of one size, filled with seeded bytes,
// each buffer ending exactly at its last byte so a sanitizer catches any overrun. Gives
// the WorkArea of a rectangle inside them and checks that nothing outside it changed.
#include <cstdint>
#include <vector>

#include "tubeoff/frame_layout.h"
#include "tubeoff/work_area.h"
#include "support/seeded_bytes.h"

namespace tubeoff::testing {

struct Rect {
    std::int32_t originX;
    std::int32_t originY;
    std::int32_t width;
    std::int32_t height;
};

class FrameSet {
public:
    FrameSet(std::int32_t frameWidth, std::int32_t frameHeight, std::uint64_t seed)
        : frameWidth_(frameWidth), frameHeight_(frameHeight), stride_(rowStrideFor(frameWidth)),
          output_(frameBytes()), sourceA_(frameBytes()), sourceB_(frameBytes())
    {
        SeededBytes bytes(seed);
        bytes.fill(output_.data(), output_.size());
        bytes.fill(sourceA_.data(), sourceA_.size());
        bytes.fill(sourceB_.data(), sourceB_.size());
        outputBefore_ = output_;
    }

    WorkArea workArea(const Rect& r)
    {
        return makeWorkArea(output_.data(), sourceA_.data(), sourceB_.data(), frameWidth_, r.originX,
                            r.originY, r.width, r.height);
    }

    // Whether every output byte outside the rectangle (row padding included) is unchanged.
    bool outsideUnchanged(const Rect& r) const
    {
        for (std::int32_t y = 0; y < frameHeight_; ++y) {
            for (std::int32_t i = 0; i < stride_; ++i) {
                const bool inside = y >= r.originY && y < r.originY + r.height && i >= 3 * r.originX &&
                                    i < 3 * (r.originX + r.width);
                const std::size_t at = static_cast<std::size_t>(y) * stride_ + i;
                if (!inside && output_[at] != outputBefore_[at]) return false;
            }
        }
        return true;
    }

    std::int32_t frameWidth() const { return frameWidth_; }
    std::int32_t frameHeight() const { return frameHeight_; }
    std::int32_t stride() const { return stride_; }
    std::vector<std::uint8_t>& output() { return output_; }
    const std::vector<std::uint8_t>& sourceA() const { return sourceA_; }
    const std::vector<std::uint8_t>& sourceB() const { return sourceB_; }

private:
    std::size_t frameBytes() const { return static_cast<std::size_t>(stride_) * frameHeight_; }

    std::int32_t frameWidth_;
    std::int32_t frameHeight_;
    std::int32_t stride_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> sourceA_;
    std::vector<std::uint8_t> sourceB_;
    std::vector<std::uint8_t> outputBefore_;
};

}  // namespace tubeoff::testing
