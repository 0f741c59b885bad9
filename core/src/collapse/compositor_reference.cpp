// The compositor written plainly, one pixel at a time: the reference every faster form
// must match byte for byte.
#include "collapse/compositor.h"
#include "collapse/frame_terms.h"
#include "collapse/output_byte.h"
#include "collapse/tone.h"
#include "collapse/trapezoid_rows.h"

namespace tubeoff {

// Each pixel is built in doubles as two layers, picture first and scan line over it, and becomes
// bytes only at the store, so fractions survive between the layers.
void composeTube(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                 ToneFamily tone, double s)
{
    if (work.width <= 0 || work.height <= 0) return;
    const FrameTerms terms = frameTerms(work, pic, trap, s);

    for (std::int32_t y = 0; y < work.height; ++y) {
        const double yd = y;
        const bool inTrapezoid = rowInTrapezoid(tone, trap, yd);
        double rowLeft = 0.0;
        double rowRight = 0.0;
        if (inTrapezoid) {
            // Edges are measured from scanTop, which can be negative: with scanTop -50, row 0 is
            // already 50 slope steps along.
            rowLeft = trap.scanTopLeft + terms.slopes.left * (yd - trap.scanTop);
            rowRight = trap.scanTopRight + terms.slopes.right * (yd - trap.scanTop);
        }
        // Odd rows keep the picture alone; parity counts from output row 0, not from scanTop.
        const bool scanRow = inTrapezoid && (y % 2 == 0);
        std::uint8_t* out = work.outputRow0 + rowOffset(work, y);

        for (std::int32_t x = 0; x < work.width; ++x) {
            const double xd = x;
            double p[3] = {0.0, 0.0, 0.0};
            // The last two tests reject an empty or inverted rectangle, so the divisions below
            // have positive spans. With picLeft = picRight = 5, x = 5 passes the edge tests and
            // would otherwise give 0/0.
            const bool outside = yd < pic.picTop || yd > pic.picBottom || xd < pic.picLeft ||
                                 xd > pic.picRight || pic.picRight <= pic.picLeft ||
                                 pic.picBottom <= pic.picTop;
            if (!outside) {
                // For picTop 10, picBottom 90, h1 99 and y 50, 40 / 80 * 99 = 49.5 selects row 49.
                const std::int32_t row = sampleIndex((yd - pic.picTop) / terms.picSpanY * terms.h1);
                const std::int32_t col = sampleIndex((xd - pic.picLeft) / terms.picSpanX * terms.w1);
                const std::uint8_t* c = work.sourceARow0 + rowOffset(work, row) + pixelOffset(work, col);
                for (int k = 0; k < 3; ++k) p[k] = pictureTone(tone, terms.factors, c[k]);
            }

            double v[3] = {p[0], p[1], p[2]};
            if (scanRow && rowLeft <= xd && xd <= rowRight) {
                // Decided before the column is computed, since that divides by the row's width.
                if (scanPixelBlack(tone, trap, rowLeft, rowRight)) {
                    v[0] = v[1] = v[2] = 0.0;
                } else {
                    const std::int32_t row = sampleIndex((yd - trap.scanTop) / terms.scanSpanY * terms.h1);
                    const std::int32_t col = sampleIndex((xd - rowLeft) / (rowRight - rowLeft) * terms.w1);
                    const std::uint8_t* c = work.sourceARow0 + rowOffset(work, row) + pixelOffset(work, col);
                    // Takes the unrounded p[k], which is 0 outside the picture.
                    for (int k = 0; k < 3; ++k) v[k] = scanTone(tone, terms.factors, c[k], p[k]);
                }
            }

            std::uint8_t* o = out + pixelOffset(work, x);
            for (int k = 0; k < 3; ++k) o[k] = storeByte(v[k]);
            if (work.pixelBytes == kOpaquePixelBytes) o[3] = kOpaqueByte;
        }
    }
}

}  // namespace tubeoff
