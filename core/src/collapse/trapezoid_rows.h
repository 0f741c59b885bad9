#pragma once
// Row rules of the scan-line trapezoid, shared by both compositor forms.
#include "collapse/shapes.h"

namespace tubeoff {

struct TrapezoidSlopes {
    double left;
    double right;
};

// Change of the trapezoid's left and right x per row; 0 for a flat trapezoid.
inline TrapezoidSlopes trapezoidSlopes(const ScanTrapezoid& t)
{
    if (t.scanBottom == t.scanTop) return {0.0, 0.0};
    const double rows = t.scanBottom - t.scanTop;
    return {(t.scanBottomLeft - t.scanTopLeft) / rows, (t.scanBottomRight - t.scanTopRight) / rows};
}

// Whether row y lies in the trapezoid. The whitening family accepts the edges in either
// order; the dimming family only with scanTop above scanBottom in buffer order.
inline bool rowInTrapezoid(ToneFamily family, const ScanTrapezoid& t, double y)
{
    if (family == ToneFamily::Whitening && t.scanBottom < t.scanTop) {
        return t.scanBottom <= y && y <= t.scanTop;
    }
    return t.scanTop <= y && y <= t.scanBottom;
}

// Whether a covered scan-line pixel on a row with these edges is black.
inline bool scanPixelBlack(ToneFamily family, const ScanTrapezoid& t, double rowLeft, double rowRight)
{
    if (rowRight <= rowLeft) return true;
    if (family == ToneFamily::Dimming) return t.scanBottom <= t.scanTop;
    return t.scanTop == t.scanBottom;
}

}  // namespace tubeoff
