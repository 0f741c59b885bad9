#pragma once
// The trapezoid in which collapse stage 1 ends, formed anew from w1. Stages 2 and 3 blend
// each of its values towards an end value of their own.
#include "collapse/shapes.h"

namespace tubeoff {

inline ScanTrapezoid stage1EndTrapezoid(double w1)
{
    const double halfW = w1 / 2.0;
    ScanTrapezoid t{};
    t.scanTop = -0.25 * w1;
    t.scanBottom = w1 * 0.75;
    t.scanTopLeft = 0.20999999999999996 * halfW;
    t.scanTopRight = 1.79 * halfW;
    t.scanBottomLeft = 0.32999999999999996 * halfW;
    t.scanBottomRight = halfW * 1.67;
    return t;
}

// Applies mapX to the four x values and mapY to the two edge rows.
template <typename MapX, typename MapY>
ScanTrapezoid mapTrapezoid(const ScanTrapezoid& t, MapX mapX, MapY mapY)
{
    ScanTrapezoid m{};
    m.scanTop = mapY(t.scanTop);
    m.scanBottom = mapY(t.scanBottom);
    m.scanTopLeft = mapX(t.scanTopLeft);
    m.scanTopRight = mapX(t.scanTopRight);
    m.scanBottomLeft = mapX(t.scanBottomLeft);
    m.scanBottomRight = mapX(t.scanBottomRight);
    return m;
}

}  // namespace tubeoff
