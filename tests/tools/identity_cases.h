#pragma once
// What the byte-identity checks of the tubeoff program share: progress values that
// reach every segment, given as the text the program is called with, and the frames
// the portable core renders for them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tubeoff/frame_layout.h"
#include "tubeoff/timeline.h"
#include "support/sweep.h"

namespace tubeoff::testing {

struct ProgressCase {
    std::string text;  // as passed to --progress
    float value;       // the float it stands for
};

// The exact bits of a finite float as hexadecimal floating-point text.
inline std::string exactText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(value));
    return buffer;
}

// Worked decimal values and spellings, then the sweep's boundaries with their float
// neighbours and its special values (the 1/256 grid is left to the preview checks).
inline std::vector<ProgressCase> identityProgressCases()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<ProgressCase> cases = {
        {"0", 0.0f},     {"1", 1.0f},       {"0.1", 0.1f},     {"0.17", 0.17f},  {"0.2", 0.2f},
        {"0.25", 0.25f}, {"0.5", 0.5f},     {"0.8", 0.8f},     {"0.95", 0.95f},  {"-0", -0.0f},
        {"nan", std::numeric_limits<float>::quiet_NaN()},      {"inf", inf},     {"-inf", -inf},
        {"1e30", 1e30f}, {"1e50", inf},     {"-1e-50", -0.0f}, {"-0.5", -0.5f},  {"1.5", 1.5f},
    };
    const std::vector<float> sweep = sweepProgressValues();
    constexpr std::size_t kGridValues = 257;
    for (std::size_t i = kGridValues; i < sweep.size(); ++i) {
        if (std::isfinite(sweep[i])) cases.push_back({exactText(sweep[i]), sweep[i]});
    }
    return cases;
}

// Frame memory of the core's output for whole-frame sources, padding bytes zero.
inline std::vector<std::uint8_t> coreFrame(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                           std::int32_t width, std::int32_t height, float progress)
{
    std::vector<std::uint8_t> out(a.size(), 0);
    const WorkArea work = makeWorkArea(out.data(), a.data(), b.data(), width, 0, 0, width, height);
    renderFrame(work, progress, Renderer::Reference);
    return out;
}

// The same frame memory with its rows in the opposite order.
inline std::vector<std::uint8_t> reversedRows(const std::vector<std::uint8_t>& frame, std::int32_t width)
{
    const std::size_t stride = static_cast<std::size_t>(rowStrideFor(width));
    std::vector<std::uint8_t> out;
    for (std::size_t row = frame.size() / stride; row-- > 0;) {
        out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(row * stride),
                   frame.begin() + static_cast<std::ptrdiff_t>((row + 1) * stride));
    }
    return out;
}

// Every pixel byte equal; row padding is not compared.
inline bool samePixels(const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y, std::int32_t width)
{
    const std::size_t stride = static_cast<std::size_t>(rowStrideFor(width));
    if (x.size() != y.size() || x.size() % stride != 0) return false;
    for (std::size_t at = 0; at < x.size(); ++at) {
        if (at % stride < static_cast<std::size_t>(width) * 3 && x[at] != y[at]) return false;
    }
    return true;
}

}  // namespace tubeoff::testing
