#pragma once
// The two tone families of the compositor, with their factors formed once per frame.
#include "collapse/shapes.h"

namespace tubeoff {

// min(a + b, 255) on doubles.
inline double addClamp(double a, double b)
{
    const double sum = a + b;
    return sum < 255.0 ? sum : 255.0;
}

// Factors that depend on s alone: 1 - s/2, s/2, 128 * s and s/2 + 0.5.
struct ToneFactors {
    double keep;        // 1 - s/2
    double half;        // s/2
    double lift;        // 128 * s
    double underWeight; // s/2 + 0.5
};

inline ToneFactors toneFactors(double s)
{
    const double half = s / 2.0;
    return ToneFactors{1.0 - half, half, 128.0 * s, half + 0.5};
}

// Picture-layer tone of one clip A component c.
inline double pictureTone(ToneFamily family, const ToneFactors& f, double c)
{
    if (family == ToneFamily::Dimming) return c * f.keep;
    return addClamp(c * 0.5, f.lift);
}

// The scan-line tone is a sum of two terms, capped at 255 in the whitening family: the
// scan-line component c's own term, which is its picture tone in both families, and a
// term of the picture-layer value p under it. The terms apart let a table be filled a
// row at a time.
inline double scanUnderTerm(ToneFamily family, const ToneFactors& f, double p)
{
    return family == ToneFamily::Dimming ? p * f.half : p * f.underWeight;
}

inline double scanSum(ToneFamily family, double own, double under)
{
    const double sum = own + under;
    if (family == ToneFamily::Dimming) return sum;
    return sum >= 255.0 ? 255.0 : sum;
}

// Scan-line tone of component c over the picture-layer value p of the same component.
inline double scanTone(ToneFamily family, const ToneFactors& f, double c, double p)
{
    return scanSum(family, pictureTone(family, f, c), scanUnderTerm(family, f, p));
}

}  // namespace tubeoff
