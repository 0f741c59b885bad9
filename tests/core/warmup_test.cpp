// Warm-up brightening: the per-frame scale and threshold, and the byte each clip B
// component becomes, through the timeline with both renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tubeoff/frame_layout.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"
#include "warmup/warmup.h"

namespace tubeoff {
namespace {

// One row of clip B holding the given components (padded with zeros to whole pixels),
// with an output row of the same size; each buffer ends at its frame's last byte.
class WarmupRow {
public:
    explicit WarmupRow(const std::vector<int>& components)
        : width_(static_cast<std::int32_t>((components.size() + 2) / 3)), stride_(rowStrideFor(width_)),
          clipA_(stride_, 0), clipB_(stride_, 0), output_(stride_, 0x5A)
    {
        for (std::size_t i = 0; i < components.size(); ++i) clipB_[i] = static_cast<std::uint8_t>(components[i]);
    }

    // Output byte i after rendering the frame at this progress.
    std::vector<std::uint8_t> render(float progress, Renderer renderer)
    {
        std::vector<std::uint8_t> output = output_;
        const WorkArea work =
            makeWorkArea(output.data(), clipA_.data(), clipB_.data(), width_, 0, 0, width_, 1);
        renderFrame(work, progress, renderer);
        EXPECT_EQ(std::vector<std::uint8_t>(output.begin() + 3 * width_, output.end()),
                  std::vector<std::uint8_t>(output_.begin() + 3 * width_, output_.end()))
            << "row padding changed";
        return output;
    }

private:
    std::int32_t width_;
    std::int32_t stride_;
    std::vector<std::uint8_t> clipA_;
    std::vector<std::uint8_t> clipB_;
    std::vector<std::uint8_t> output_;
};

const Renderer kRenderers[] = {Renderer::Reference, Renderer::Fast};

struct WorkedWarmup {
    float progress;
    double scale;
    std::int32_t threshold;
    std::vector<std::pair<int, int>> componentToByte;
};

TEST(Warmup, WorkedValues)
{
    const std::vector<WorkedWarmup> table = {
        {0.725f, 128.00001109730115, 128, {{1, 1}, {50, 99}, {100, 199}, {128, 254}, {129, 255}, {255, 255}}},
        {0.8f, 162.9090964577415, 162, {{1, 1}, {50, 78}, {100, 156}, {162, 253}, {163, 255}}},
        {0.9f, 209.4545343572443, 209, {{1, 1}, {50, 60}, {100, 121}, {209, 254}, {210, 255}}},
        {std::nextafter(1.0f, 0.0f), 255.99997225674716, 255, {{1, 0}, {50, 49}, {100, 99}, {255, 254}}},
    };
    for (const WorkedWarmup& w : table) {
        SCOPED_TRACE(describeProgress(w.progress));
        const WarmupScale scale = warmupScale(w.progress);
        EXPECT_EQ(scale.scale, w.scale);
        EXPECT_EQ(scale.threshold, w.threshold);

        std::vector<int> components;
        for (const auto& [c, byte] : w.componentToByte) components.push_back(c);
        WarmupRow row(components);
        for (Renderer renderer : kRenderers) {
            const std::vector<std::uint8_t> out = row.render(w.progress, renderer);
            for (std::size_t i = 0; i < w.componentToByte.size(); ++i) {
                EXPECT_EQ(out[i], w.componentToByte[i].second) << "component " << w.componentToByte[i].first;
            }
        }
    }
}

std::vector<int> allComponents()
{
    std::vector<int> all;
    for (int c = 0; c < 256; ++c) all.push_back(c);
    return all;
}

// Over the whole segment a 0 stays 0, everything above the threshold burns out to 255,
// and a brighter component never comes out darker.
TEST(Warmup, ZeroStaysBlackAndOnlyAboveThresholdBurnsOut)
{
    WarmupRow row(allComponents());
    for (int i = 0; i < 64; ++i) {
        const float progress = 0.725f + static_cast<float>(i) * (0.275f / 64.0f);
        ASSERT_EQ(classify(progress).segment, Segment::Warmup);
        SCOPED_TRACE(describeProgress(progress));
        const std::int32_t threshold = warmupScale(progress).threshold;
        for (Renderer renderer : kRenderers) {
            const std::vector<std::uint8_t> out = row.render(progress, renderer);
            EXPECT_EQ(out[0], 0);
            for (int c = 1; c < 256; ++c) {
                if (c > threshold) {
                    EXPECT_EQ(out[c], 255) << "component " << c;
                }
                EXPECT_GE(out[c], out[c - 1]) << "component " << c;
            }
        }
    }
}

// Just before the end every non-zero component is one below clip B's own.
TEST(Warmup, LargestFloatBelowOneShowsEachComponentOneLower)
{
    WarmupRow row(allComponents());
    for (Renderer renderer : kRenderers) {
        const std::vector<std::uint8_t> out = row.render(std::nextafter(1.0f, 0.0f), renderer);
        EXPECT_EQ(out[0], 0);
        for (int c = 1; c < 256; ++c) EXPECT_EQ(out[c], c - 1) << "component " << c;
    }
}

// Dividing by the scale before multiplying by 255 gives a different byte from the other
// order for a few combinations of component and progress; the renderers follow the
// divide-first order. The combinations lie at progress values with short binary
// fractions, so the search runs over the multiples of 1/4096 in the segment.
TEST(Warmup, DividesBeforeMultiplying)
{
    bool found = false;
    float progress = 0.0f;
    int component = 0;
    int divideFirst = 0;
    int multiplyFirst = 0;
    for (int k = 2970; k < 4096 && !found; ++k) {
        progress = static_cast<float>(k) / 4096.0f;
        ASSERT_EQ(classify(progress).segment, Segment::Warmup) << describeProgress(progress);
        const double scale = warmupScale(progress).scale;
        for (int c = 1; c <= static_cast<int>(scale) && !found; ++c) {
            divideFirst = static_cast<int>((c / scale) * 255.0);
            multiplyFirst = static_cast<int>((c * 255.0) / scale);
            if (divideFirst != multiplyFirst) {
                component = c;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found) << "no combination tells the two orders apart";
    SCOPED_TRACE(describeProgress(progress) + " component " + std::to_string(component));
    WarmupRow row({component, component, component});
    for (Renderer renderer : kRenderers) {
        const std::vector<std::uint8_t> out = row.render(progress, renderer);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(out[k], divideFirst);
            EXPECT_NE(out[k], multiplyFirst);
        }
    }
}

}  // namespace
}  // namespace tubeoff
