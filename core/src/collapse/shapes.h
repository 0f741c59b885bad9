#pragma once
// The compositor's inputs: what a collapse stage computes once per frame.

namespace tubeoff {

// Axis-aligned picture rectangle in pixel coordinates, bounds inclusive.
struct PictureRect {
    double picLeft;
    double picRight;
    double picTop;
    double picBottom;
};

// Scan-line trapezoid: horizontal edges on rows scanTop and scanBottom, with their left
// and right x values.
struct ScanTrapezoid {
    double scanTop;
    double scanBottom;
    double scanTopLeft;
    double scanTopRight;
    double scanBottomLeft;
    double scanBottomRight;
};

enum class ToneFamily { Dimming, Whitening };

// Everything one collapse stage hands to the compositor.
struct StageShapes {
    double s;
    PictureRect pic;
    ScanTrapezoid trap;
    ToneFamily tone;
};

}  // namespace tubeoff
