#pragma once
// The progress values and frame geometries that every byte-identity comparison sweeps:
// reference against fast renderer, and the Windows module against the native core.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/frame_set.h"
#include "tubeoff/float_bits.h"

namespace tubeoff::testing {

// Every 1/256 step of [0, 1]; each timeline boundary (as the float nearest it) with its
// two float neighbours; NaN, both zeros, infinities and values outside 0..1.
inline std::vector<float> sweepProgressValues()
{
    std::vector<float> values;
    for (int i = 0; i <= 256; ++i) values.push_back(static_cast<float>(i) / 256.0f);
    const float boundaries[] = {0.0f, 0.15125f, 0.1925f, 0.23375f, 0.275f, 0.725f, 1.0f};
    for (float b : boundaries) {
        values.push_back(std::nextafter(b, -1.0f));
        values.push_back(b);
        values.push_back(std::nextafter(b, 2.0f));
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float extra[] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), floatFromBits(0xFFC00001u),
                           -inf, inf, -1.0f, -0.5f, -1e-30f, 1.5f, 2.0f, 1e30f,
                           std::numeric_limits<float>::denorm_min(), 0.1f, 0.17f, 0.2f, 0.25f, 0.5f, 0.8f, 0.9f};
    values.insert(values.end(), std::begin(extra), std::end(extra));
    return values;
}

struct SweepGeometry {
    std::int32_t frameWidth;
    std::int32_t frameHeight;
    Rect rect;
};

// 1x1, 1xn, nx1, odd widths with row padding, a frame wider than the rectangle with a
// non-zero origin, and a full standard-definition frame.
inline std::vector<SweepGeometry> sweepGeometries()
{
    return {
        {1, 1, {0, 0, 1, 1}},
        {1, 9, {0, 0, 1, 9}},
        {9, 1, {0, 0, 9, 1}},
        {2, 2, {0, 0, 2, 2}},
        {5, 7, {0, 0, 5, 7}},
        {33, 17, {0, 0, 33, 17}},
        {37, 29, {3, 2, 29, 23}},
        {720, 480, {0, 0, 720, 480}},
    };
}

}  // namespace tubeoff::testing
