// Whole frames through the timeline with both renderers: what each segment shows on tiny
// and empty rectangles and for progress outside 0..1, that every byte of the rectangle is
// written, and that nothing outside it changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tubeoff/float_bits.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"
#include "support/frame_set.h"
#include "support/sweep.h"

namespace tubeoff {
namespace {

using testing::FrameSet;
using testing::Rect;

const Renderer kRenderers[] = {Renderer::Reference, Renderer::Fast};

const char* rendererName(Renderer renderer)
{
    return renderer == Renderer::Reference ? "reference" : "fast";
}

std::size_t byteAt(const FrameSet& frames, const Rect& r, std::int32_t y, std::int32_t i)
{
    return static_cast<std::size_t>(r.originY + y) * frames.stride() + 3 * r.originX + i;
}

// Sets every byte of the rectangle in the output frame; the frame set's record of the
// bytes outside it stays valid.
void fillRectangle(FrameSet& frames, const Rect& r, std::uint8_t value)
{
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t i = 0; i < 3 * r.width; ++i) frames.output()[byteAt(frames, r, y, i)] = value;
    }
}

// The rectangle's bytes of the output frame, row after row.
std::vector<std::uint8_t> rectangleBytes(FrameSet& frames, const Rect& r)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t i = 0; i < 3 * r.width; ++i) bytes.push_back(frames.output()[byteAt(frames, r, y, i)]);
    }
    return bytes;
}

std::vector<std::uint8_t> rectangleBytes(const FrameSet& frames, const Rect& r, const std::vector<std::uint8_t>& frame)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t i = 0; i < 3 * r.width; ++i) bytes.push_back(frame[byteAt(frames, r, y, i)]);
    }
    return bytes;
}

enum class Shows { ClipA, ClipB };

// Below 0 the frame is clip A exactly as at 0, above 1 clip B exactly as at 1, and a NaN
// of any sign or payload is clip A.
TEST(RenderFrame, ProgressOutsideTheTransitionShowsTheNearerClip)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float progress;
        Shows shows;
    };
    const Case cases[] = {
        {-inf, Shows::ClipA},
        {-std::numeric_limits<float>::max(), Shows::ClipA},
        {-1.0f, Shows::ClipA},
        {-std::numeric_limits<float>::min(), Shows::ClipA},
        {-std::numeric_limits<float>::denorm_min(), Shows::ClipA},
        {-0.0f, Shows::ClipA},
        {0.0f, Shows::ClipA},
        {std::numeric_limits<float>::quiet_NaN(), Shows::ClipA},
        {-std::numeric_limits<float>::quiet_NaN(), Shows::ClipA},
        {floatFromBits(0x7F800001u), Shows::ClipA},
        {floatFromBits(0xFFFFFFFFu), Shows::ClipA},
        {1.0f, Shows::ClipB},
        {std::nextafter(1.0f, 2.0f), Shows::ClipB},
        {1.5f, Shows::ClipB},
        {std::numeric_limits<float>::max(), Shows::ClipB},
        {inf, Shows::ClipB},
    };
    const Rect rect{2, 1, 7, 4};
    for (const Case& c : cases) {
        for (Renderer renderer : kRenderers) {
            SCOPED_TRACE(describeProgress(c.progress) + " " + rendererName(renderer));
            FrameSet frames(11, 6, 7);
            fillRectangle(frames, rect, 0x33);
            renderFrame(frames.workArea(rect), c.progress, renderer);
            const std::vector<std::uint8_t>& clip = c.shows == Shows::ClipA ? frames.sourceA() : frames.sourceB();
            EXPECT_EQ(rectangleBytes(frames, rect), rectangleBytes(frames, rect, clip));
            EXPECT_TRUE(frames.outsideUnchanged(rect));
        }
    }
}

// The warm-up byte for a clip B component, from its definition.
std::uint8_t warmedUp(float progress, std::uint8_t c)
{
    const double scale = (((static_cast<double>(progress) - 1.0) + 0.275) / 0.275 + 1.0) * 128.0;
    const double threshold = std::trunc(scale);
    return c > threshold ? 255 : static_cast<std::uint8_t>((c / scale) * 255.0);
}

// A single pixel in every segment, alone in its frame and inside a larger one. With one
// column every collapse stage comes out black.
TEST(RenderFrame, SinglePixelInEverySegment)
{
    struct Case {
        float progress;
        Segment segment;
    };
    const Case cases[] = {
        {0.0f, Segment::Start},     {0.1f, Segment::Collapse1}, {0.17f, Segment::Collapse2},
        {0.2f, Segment::Collapse3}, {0.25f, Segment::Collapse4}, {0.5f, Segment::Dark},
        {0.8f, Segment::Warmup},    {1.0f, Segment::End},
    };
    struct Place {
        std::int32_t frameWidth, frameHeight;
        Rect rect;
    };
    const Place places[] = {{1, 1, {0, 0, 1, 1}}, {3, 3, {1, 1, 1, 1}}, {2, 2, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        ASSERT_EQ(classify(c.progress).segment, c.segment) << describeProgress(c.progress);
        for (const Place& place : places) {
            for (Renderer renderer : kRenderers) {
                SCOPED_TRACE(describeProgress(c.progress) + " in a frame of width " + std::to_string(place.frameWidth) +
                             " " + rendererName(renderer));
                FrameSet frames(place.frameWidth, place.frameHeight, 11);
                fillRectangle(frames, place.rect, 0xC9);
                renderFrame(frames.workArea(place.rect), c.progress, renderer);
                const std::vector<std::uint8_t> a = rectangleBytes(frames, place.rect, frames.sourceA());
                const std::vector<std::uint8_t> b = rectangleBytes(frames, place.rect, frames.sourceB());
                std::vector<std::uint8_t> expected(3, 0);
                if (c.segment == Segment::Start) expected = a;
                if (c.segment == Segment::End) expected = b;
                if (c.segment == Segment::Warmup) {
                    for (int k = 0; k < 3; ++k) expected[k] = warmedUp(c.progress, b[k]);
                }
                EXPECT_EQ(rectangleBytes(frames, place.rect), expected);
                EXPECT_TRUE(frames.outsideUnchanged(place.rect));
            }
        }
    }
}

// A rectangle one pixel wide is black in all three drawn collapse stages: in stage 1 both
// layers have zero width, and in stages 2 and 3 the trapezoid is flat and drawn like the
// dimming family draws it. Every byte is written.
TEST(RenderFrame, OnePixelWideCollapseIsBlack)
{
    const float progressValues[] = {std::numeric_limits<float>::denorm_min(), 0.01f, 0.1f,
                                    std::nextafter(0.15125f, 0.0f), 0.15125f, 0.17f,
                                    0.1925f, std::nextafter(0.1925f, 1.0f), 0.2f, 0.21f,
                                    std::nextafter(0.23375f, 0.0f)};
    const std::int32_t heights[] = {1, 2, 3, 5, 9, 16};
    for (float progress : progressValues) {
        const Segment segment = classify(progress).segment;
        ASSERT_TRUE(segment == Segment::Collapse1 || segment == Segment::Collapse2 || segment == Segment::Collapse3)
            << describeProgress(progress);
        for (std::int32_t height : heights) {
            for (Renderer renderer : kRenderers) {
                SCOPED_TRACE(describeProgress(progress) + " height " + std::to_string(height) + " " + rendererName(renderer));
                const Rect rect{1, 1, 1, height};
                FrameSet frames(2, height + 1, 5);
                fillRectangle(frames, rect, 0xFF);
                renderFrame(frames.workArea(rect), progress, renderer);
                EXPECT_EQ(rectangleBytes(frames, rect), std::vector<std::uint8_t>(3 * height, 0));
                EXPECT_TRUE(frames.outsideUnchanged(rect));
            }
        }
    }
}

// Collapse stage 4 from its first float to the last one below 0.275, and the dark
// segment on both sides of it, are black.
TEST(RenderFrame, LastCollapseStageAndDarkSegmentAreBlack)
{
    const float progressValues[] = {std::nextafter(std::nextafter(0.23375f, 0.0f), 1.0f), 0.24f, 0.25f,
                                    std::nextafter(0.275f, 0.0f), 0.275f, 0.5f, std::nextafter(0.725f, 0.0f)};
    const Rect rect{3, 2, 29, 23};
    for (float progress : progressValues) {
        const Segment segment = classify(progress).segment;
        ASSERT_TRUE(segment == Segment::Collapse4 || segment == Segment::Dark) << describeProgress(progress);
        for (Renderer renderer : kRenderers) {
            SCOPED_TRACE(describeProgress(progress) + " " + rendererName(renderer));
            FrameSet frames(37, 29, 3);
            fillRectangle(frames, rect, 0x80);
            renderFrame(frames.workArea(rect), progress, renderer);
            EXPECT_EQ(rectangleBytes(frames, rect), std::vector<std::uint8_t>(3 * 29 * 23, 0));
            EXPECT_TRUE(frames.outsideUnchanged(rect));
        }
    }
}

// A rectangle with no pixels leaves the whole output frame as it was, in every segment.
TEST(RenderFrame, EmptyRectangleWritesNothing)
{
    const Rect rects[] = {{1, 1, 0, 5}, {1, 1, 5, 0}, {1, 1, 0, 0}, {1, 1, -2, 3}, {1, 1, 3, -1}, {0, 0, -7, -7}};
    for (const Rect& rect : rects) {
        for (float progress : testing::sweepProgressValues()) {
            for (Renderer renderer : kRenderers) {
                FrameSet frames(7, 7, 13);
                renderFrame(frames.workArea(rect), progress, renderer);
                EXPECT_TRUE(frames.outsideUnchanged(rect))
                    << rect.width << " x " << rect.height << " " << describeProgress(progress) << " " << rendererName(renderer);
            }
        }
    }
}

// Over the whole sweep of progress values and small frame shapes (row padding, frames
// wider than the rectangle, non-zero origins): the rectangle comes out the same whatever
// the output held before, so every byte of it is written, and nothing outside it changes.
TEST(RenderFrame, WritesEveryRectangleByteAndNothingElse)
{
    for (const testing::SweepGeometry& g : testing::sweepGeometries()) {
        if (g.rect.width * g.rect.height > 64 * 64) continue;  // the large frame is the cross checks' job
        for (float progress : testing::sweepProgressValues()) {
            for (Renderer renderer : kRenderers) {
                FrameSet dark(g.frameWidth, g.frameHeight, 21);
                FrameSet bright(g.frameWidth, g.frameHeight, 21);
                fillRectangle(dark, g.rect, 0x00);
                fillRectangle(bright, g.rect, 0xFF);
                renderFrame(dark.workArea(g.rect), progress, renderer);
                renderFrame(bright.workArea(g.rect), progress, renderer);
                const std::string where = std::to_string(g.rect.width) + " x " + std::to_string(g.rect.height) +
                                          " " + describeProgress(progress) + " " + rendererName(renderer);
                EXPECT_EQ(rectangleBytes(dark, g.rect), rectangleBytes(bright, g.rect)) << where;
                EXPECT_TRUE(dark.outsideUnchanged(g.rect)) << where;
                EXPECT_TRUE(bright.outsideUnchanged(g.rect)) << where;
            }
        }
    }
}

}  // namespace
}  // namespace tubeoff
