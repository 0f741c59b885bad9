#pragma once
// Three frames (output, clip A, clip B) of one size, filled with seeded bytes, each buffer
// ending exactly at its last byte so a sanitizer catches any overrun. Gives the WorkArea of
// a rectangle inside them and checks that nothing outside it changed.
//
// The frames are laid out as the Windows host keeps them (three bytes a pixel, rows padded
// to four bytes, row 0 first in memory) unless another PixelLayout is given.
#include <cstddef>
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

// Pixels of three bytes in rows padded to four bytes, or of four bytes in packed rows (as
// frei0r hosts hold RGBA frames); row 0 first in memory (positive stride) or last
// (negative stride, as a top-down frame is seen bottom line first).
struct PixelLayout {
    std::int32_t pixelBytes;
    bool rowZeroLast;
};

inline constexpr PixelLayout kHostLayout{kPackedPixelBytes, false};

// Every combination of pixel size and stride sign, the host's layout first.
inline std::vector<PixelLayout> allPixelLayouts()
{
    return {kHostLayout, {kPackedPixelBytes, true}, {kOpaquePixelBytes, false}, {kOpaquePixelBytes, true}};
}

class FrameSet {
public:
    FrameSet(std::int32_t frameWidth, std::int32_t frameHeight, std::uint64_t seed, PixelLayout layout = kHostLayout)
        : frameWidth_(frameWidth), frameHeight_(frameHeight), layout_(layout),
          stride_(layout.pixelBytes == kPackedPixelBytes ? rowStrideFor(frameWidth) : layout.pixelBytes * frameWidth),
          output_(frameBytes()), sourceA_(frameBytes()), sourceB_(frameBytes())
    {
        SeededBytes bytes(seed);
        bytes.fill(output_.data(), output_.size());
        bytes.fill(sourceA_.data(), sourceA_.size());
        bytes.fill(sourceB_.data(), sourceB_.size());
        outputBefore_ = output_;
    }

    // Frames in `layout` whose pixels hold the colour bytes of `colours`' pixels; row
    // padding and fourth bytes are seeded, so a renderer that reads them shows.
    FrameSet(const FrameSet& colours, PixelLayout layout, std::uint64_t seed)
        : FrameSet(colours.frameWidth_, colours.frameHeight_, seed, layout)
    {
        for (std::int32_t y = 0; y < frameHeight_; ++y) {
            for (std::int32_t x = 0; x < frameWidth_; ++x) {
                for (int k = 0; k < 3; ++k) {
                    output_[at(x, y) + k] = colours.output_[colours.at(x, y) + k];
                    sourceA_[at(x, y) + k] = colours.sourceA_[colours.at(x, y) + k];
                    sourceB_[at(x, y) + k] = colours.sourceB_[colours.at(x, y) + k];
                }
            }
        }
        outputBefore_ = output_;
    }

    WorkArea workArea(const Rect& r)
    {
        if (layout_.pixelBytes == kPackedPixelBytes && !layout_.rowZeroLast) {
            return makeWorkArea(output_.data(), sourceA_.data(), sourceB_.data(), frameWidth_, r.originX,
                                r.originY, r.width, r.height);
        }
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(at(r.originX, r.originY));
        return WorkArea{output_.data() + offset, sourceA_.data() + offset, sourceB_.data() + offset,
                        layout_.rowZeroLast ? -stride_ : stride_, r.width, r.height, layout_.pixelBytes};
    }

    // Whether every output byte outside the rectangle (row padding included) is unchanged.
    bool outsideUnchanged(const Rect& r) const
    {
        for (std::int32_t y = 0; y < frameHeight_; ++y) {
            const std::size_t row = at(0, y);
            for (std::int32_t i = 0; i < stride_; ++i) {
                const bool inside = y >= r.originY && y < r.originY + r.height &&
                                    i >= layout_.pixelBytes * r.originX &&
                                    i < layout_.pixelBytes * (r.originX + r.width);
                if (!inside && output_[row + i] != outputBefore_[row + i]) return false;
            }
        }
        return true;
    }

    // The three colour bytes of every output pixel of the rectangle, row 0 first.
    std::vector<std::uint8_t> outputColours(const Rect& r) const
    {
        std::vector<std::uint8_t> colours;
        colours.reserve(3 * static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        for (std::int32_t y = r.originY; y < r.originY + r.height; ++y) {
            for (std::int32_t x = r.originX; x < r.originX + r.width; ++x) {
                colours.insert(colours.end(), output_.begin() + at(x, y), output_.begin() + at(x, y) + 3);
            }
        }
        return colours;
    }

    // Whether every output pixel of the rectangle has its fourth byte opaque; true for
    // pixels of three bytes.
    bool insideOpaque(const Rect& r) const
    {
        if (layout_.pixelBytes != kOpaquePixelBytes) return true;
        for (std::int32_t y = r.originY; y < r.originY + r.height; ++y) {
            for (std::int32_t x = r.originX; x < r.originX + r.width; ++x) {
                if (output_[at(x, y) + 3] != kOpaqueByte) return false;
            }
        }
        return true;
    }

    // Byte offset of pixel (x, y) in each buffer.
    std::size_t at(std::int32_t x, std::int32_t y) const
    {
        const std::int32_t line = layout_.rowZeroLast ? frameHeight_ - 1 - y : y;
        return static_cast<std::size_t>(line) * static_cast<std::size_t>(stride_) +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(layout_.pixelBytes);
    }

    std::int32_t frameWidth() const { return frameWidth_; }
    std::int32_t frameHeight() const { return frameHeight_; }
    // Bytes from one row to the next in memory.
    std::int32_t stride() const { return stride_; }
    PixelLayout layout() const { return layout_; }
    std::vector<std::uint8_t>& output() { return output_; }
    const std::vector<std::uint8_t>& sourceA() const { return sourceA_; }
    const std::vector<std::uint8_t>& sourceB() const { return sourceB_; }

private:
    std::size_t frameBytes() const { return static_cast<std::size_t>(stride_) * frameHeight_; }

    std::int32_t frameWidth_;
    std::int32_t frameHeight_;
    PixelLayout layout_;
    std::int32_t stride_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> sourceA_;
    std::vector<std::uint8_t> sourceB_;
    std::vector<std::uint8_t> outputBefore_;
};

}  // namespace tubeoff::testing
