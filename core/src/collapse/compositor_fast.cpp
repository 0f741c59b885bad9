// The compositor with everything per frame and per row hoisted out of the pixel loops:
// the picture layer's sample offsets once per frame (in tiles of columns), and per row
// the spans of both layers, found with the same comparisons the per-pixel rules make.
// Each row then falls into runs that lie wholly inside or outside each layer; black
// runs are filled as blocks, the others drawn by the pixel-run kernels.
// Gives the bytes of composeTube exactly.
#include <cmath>
#include <cstring>

#include "collapse/column_span.h"
#include "collapse/compositor.h"
#include "collapse/frame_terms.h"
#include "collapse/output_byte.h"
#include "collapse/picture_tone_integers.h"
#include "collapse/sample_columns.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"
#include "collapse/trapezoid_rows.h"
#include "kernels/kernel_set.h"
#include "opaque_rows.h"

namespace tubeoff {

namespace {

// Scan-line columns computed at a time, just ahead of the pixels that use them.
constexpr std::int32_t kScanChunk = 256;

// What the scan-line layer draws on one row.
struct ScanRow {
    const std::uint8_t* source;  // clip A row it samples, or null (no scan-line pixels, or black ones)
    ColumnSpan span;             // columns it covers
    double left;                 // the row's left edge and its width, for the sample columns
    double width;
};

inline std::uint8_t* pixel(std::uint8_t* row, std::int32_t x, std::int32_t pixelBytes)
{
    return row + static_cast<std::ptrdiff_t>(x) * pixelBytes;
}

void fillBlack(std::uint8_t* out, std::int32_t x0, std::int32_t x1, std::int32_t pixelBytes)
{
    const auto pixels = static_cast<std::size_t>(x1 - x0);
    if (pixelBytes == kOpaquePixelBytes) {
        fillOpaqueBlackRow(pixel(out, x0, pixelBytes), pixels);
    } else {
        std::memset(pixel(out, x0, pixelBytes), 0, kPackedPixelBytes * pixels);
    }
}

inline std::int32_t clampTo(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The tone tables of sets whose pixel runs look their tones up: the picture tones, and
// the scan-line tones (64 KiB), filled once a row needs them.
struct ToneTableSet {
    PictureToneTable picture;
    ScanToneTable scan;
    bool scanFilled;
};

// Everything the pixel loops need besides the row: the kernels and what they tone with.
struct Painter {
    const KernelSet& kernels;
    RunTones tones;
    std::int32_t pixelBytes;
    std::int32_t rowBytes;
    double w1;

    void picture(std::uint8_t* out, const std::uint8_t* picRow, const std::int32_t* offsets,
                 std::int32_t count) const
    {
        kernels.pictureRun(out, picRow, offsets, count, rowBytes, pixelBytes, tones);
    }

    // Scan-line pixels x0 .. x1 - 1, over the picture samples picOffsets (indexed from
    // x0) of picRow, or over no picture when picRow is null.
    void scan(std::uint8_t* out, const ScanRow& row, const std::uint8_t* picRow, const std::int32_t* picOffsets,
              std::int32_t x0, std::int32_t x1) const
    {
        std::int32_t scanOffsets[kScanChunk];
        for (std::int32_t chunk = x0; chunk < x1; chunk += kScanChunk) {
            const std::int32_t n = x1 - chunk < kScanChunk ? x1 - chunk : kScanChunk;
            kernels.sampleOffsets(row.left, row.width, w1, chunk, n, pixelBytes, scanOffsets);
            const std::int32_t* under = picRow != nullptr ? picOffsets + (chunk - x0) : nullptr;
            kernels.scanRun(pixel(out, chunk, pixelBytes), row.source, scanOffsets, picRow, under, n, rowBytes,
                            pixelBytes, tones);
        }
    }
};

// The frame's shapes and what is derived from them once per frame.
struct FrameRows {
    const WorkArea& work;
    const PictureRect& pic;
    const ScanTrapezoid& trap;
    ToneFamily tone;
    FrameTerms terms;
    ColumnSpan picSpan;   // columns of the picture layer, empty where it is not drawn
    bool scanRowsFinite;  // the trapezoid's rows can be sampled

    // The clip A row the picture layer samples on row y, or null where it draws nothing.
    const std::uint8_t* pictureRow(std::int32_t y) const
    {
        const double yd = y;
        if (picSpan.empty() || !(pic.picTop <= yd && yd <= pic.picBottom)) return nullptr;
        return work.sourceARow0 + rowOffset(work, sampleIndex((yd - pic.picTop) / terms.picSpanY * terms.h1));
    }

    // What the scan-line layer draws on row y; fills the scan-line tones on first use.
    ScanRow scanRow(std::int32_t y, ToneTableSet* tables) const
    {
        ScanRow scan{nullptr, {0, 0}, 0.0, 0.0};
        const double yd = y;
        if (y % 2 != 0 || !rowInTrapezoid(tone, trap, yd)) return scan;
        const double rowLeft = trap.scanTopLeft + terms.slopes.left * (yd - trap.scanTop);
        const double rowRight = trap.scanTopRight + terms.slopes.right * (yd - trap.scanTop);
        scan.span = columnsWithin(rowLeft, rowRight, work.width);
        const bool black = scanPixelBlack(tone, trap, rowLeft, rowRight) || !std::isfinite(rowLeft) ||
                           !std::isfinite(rowRight) || !scanRowsFinite;
        if (black || scan.span.empty()) return scan;
        scan.source = work.sourceARow0 + rowOffset(work, sampleIndex((yd - trap.scanTop) / terms.scanSpanY * terms.h1));
        scan.left = rowLeft;
        scan.width = rowRight - rowLeft;
        if (tables != nullptr && !tables->scanFilled) {
            fillScanTones(tone, terms.factors, tables->scan);
            tables->scanFilled = true;
        }
        return scan;
    }
};

FrameRows frameRows(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap, ToneFamily tone,
                    double s)
{
    const FrameTerms terms = frameTerms(work, pic, trap, s);
    // The picture layer is drawn where its rectangle is non-empty. The finiteness tests
    // never fail for shapes the stages compute; they keep absurd shapes from reaching a
    // conversion of a non-finite ratio.
    const bool picDrawn = !(pic.picRight <= pic.picLeft || pic.picBottom <= pic.picTop) &&
                          std::isfinite(terms.picSpanX) && std::isfinite(terms.picSpanY);
    const ColumnSpan picSpan = picDrawn ? columnsWithin(pic.picLeft, pic.picRight, work.width) : ColumnSpan{0, 0};
    const bool scanRowsFinite = std::isfinite(trap.scanTop) && std::isfinite(terms.scanSpanY);
    return FrameRows{work, pic, trap, tone, terms, picSpan, scanRowsFinite};
}

// The columns tileX .. tileEnd - 1 of one row: cut where either layer starts or ends,
// so that each run between two cuts lies wholly inside or outside each layer.
void paintTileRow(const Painter& paint, std::uint8_t* out, std::int32_t tileX, std::int32_t tileEnd,
                  std::int32_t picBegin, std::int32_t picEnd, const std::int32_t* picOffsets,
                  const std::uint8_t* picRow, const ScanRow& scan)
{
    const std::int32_t scanBegin = clampTo(scan.span.begin, tileX, tileEnd);
    const std::int32_t scanEnd = clampTo(scan.span.end, tileX, tileEnd);
    // Both spans are ordered and lie within the tile, so the cuts in order are the tile's
    // ends around the lower begin, the middle two of the four and the higher end; found
    // with comparisons, not a sort through memory.
    const std::int32_t firstBegin = picBegin < scanBegin ? picBegin : scanBegin;
    const std::int32_t secondBegin = picBegin < scanBegin ? scanBegin : picBegin;
    const std::int32_t firstEnd = picEnd < scanEnd ? picEnd : scanEnd;
    const std::int32_t secondEnd = picEnd < scanEnd ? scanEnd : picEnd;
    const std::int32_t cuts[6] = {tileX,
                                  firstBegin,
                                  secondBegin < firstEnd ? secondBegin : firstEnd,
                                  secondBegin < firstEnd ? firstEnd : secondBegin,
                                  secondEnd,
                                  tileEnd};
    for (int i = 0; i + 1 < 6; ++i) {
        const std::int32_t x0 = cuts[i];
        const std::int32_t x1 = cuts[i + 1];
        if (x0 >= x1) continue;
        const bool inPic = picRow != nullptr && x0 >= picBegin && x0 < picEnd;
        const bool inScan = x0 >= scanBegin && x0 < scanEnd;
        const std::int32_t* offsets = picOffsets + (x0 - tileX);
        if (inScan && scan.source != nullptr) {
            paint.scan(out, scan, inPic ? picRow : nullptr, offsets, x0, x1);
        } else if (inPic && !inScan) {
            paint.picture(pixel(out, x0, paint.pixelBytes), picRow, offsets, x1 - x0);
        } else {
            fillBlack(out, x0, x1, paint.pixelBytes);  // black scan-line pixels, or no layer
        }
    }
}

// Clip A rows are read once each, in an order the processor cannot foresee where rows
// repeat or are skipped: the rows both layers sample a few output rows ahead are asked
// for early.
constexpr std::int32_t kPrefetchRows = 2;

void prefetchBytes(const std::uint8_t* first, const std::uint8_t* last)
{
    for (const std::uint8_t* at = first; at <= last; at += 64) __builtin_prefetch(at);
}

// Every row of every tile; tables is null when the kernels evaluate the tone factors.
void composeRows(const KernelSet& kernels, ToneTableSet* tables, const WorkArea& work, const PictureRect& pic,
                 const ScanTrapezoid& trap, ToneFamily tone, double s)
{
    const FrameRows rows = frameRows(work, pic, trap, tone, s);

    // The picture tones as a table, and as integers where a form matches it, for the
    // kernels that take one (with or without the tables).
    PictureToneTable ownTable;
    PictureToneTable& pictureTones = tables != nullptr ? tables->picture : ownTable;
    fillPictureTones(tone, rows.terms.factors, pictureTones);
    const PictureToneIntegers integers = findPictureToneIntegers(tone, pictureTones);
    // The scan-line tones over no picture, and over a picture as the two-byte integer form,
    // for the sets that take them.
    ScanAloneToneTable scanAlone;
    ScanToneIntegers scanIntegers{false, false, false, 0, 0, 0, 0, {false, 0, 0, 0}};
    if (kernels.takesScanIntegers) {
        fillScanAloneTones(tone, rows.terms.factors, scanAlone);
        scanIntegers = kernels.scanToneIntegers(tone, rows.terms.factors);
    }
    const RunTones tones{tone,
                         rows.terms.factors,
                         integers,
                         &pictureTones,
                         tables != nullptr ? &tables->scan : nullptr,
                         scanIntegers,
                         kernels.takesScanIntegers ? &scanAlone : nullptr};
    const Painter paint{kernels, tones, work.pixelBytes, work.pixelBytes * work.width, rows.terms.w1};

    std::int32_t picOffsets[kColumnTile];
    for (std::int32_t tileX = 0; tileX < work.width; tileX += kColumnTile) {
        const std::int32_t tileEnd = work.width - tileX < kColumnTile ? work.width : tileX + kColumnTile;
        const std::int32_t picBegin = clampTo(rows.picSpan.begin, tileX, tileEnd);
        const std::int32_t picEnd = clampTo(rows.picSpan.end, tileX, tileEnd);
        if (picBegin < picEnd) {
            kernels.sampleOffsets(pic.picLeft, rows.terms.picSpanX, rows.terms.w1, picBegin, picEnd - picBegin,
                                  work.pixelBytes, picOffsets + (picBegin - tileX));
        }
        for (std::int32_t y = 0; y < work.height; ++y) {
            const std::uint8_t* picRow = picBegin < picEnd ? rows.pictureRow(y) : nullptr;
            if (y + kPrefetchRows < work.height) {
                const std::uint8_t* ahead = picBegin < picEnd ? rows.pictureRow(y + kPrefetchRows) : nullptr;
                if (ahead != nullptr) {
                    prefetchBytes(ahead + picOffsets[picBegin - tileX], ahead + picOffsets[picEnd - 1 - tileX]);
                }
                // The scan-line layer samples its row from the first column to the last.
                const ScanRow scanAhead = rows.scanRow(y + kPrefetchRows, nullptr);
                if (scanAhead.source != nullptr) {
                    prefetchBytes(scanAhead.source + pixelOffset(work, tileX), scanAhead.source + pixelOffset(work, tileEnd - 1));
                }
            }
            paintTileRow(paint, work.outputRow0 + rowOffset(work, y), tileX, tileEnd, picBegin, picEnd, picOffsets,
                         picRow, rows.scanRow(y, tables));
        }
    }
}

// A function of its own, so that only sets that look tones up have the tables on their stack.
[[gnu::noinline]] void composeWithTables(const KernelSet& kernels, const WorkArea& work, const PictureRect& pic,
                                         const ScanTrapezoid& trap, ToneFamily tone, double s)
{
    ToneTableSet tables;
    tables.scanFilled = false;
    composeRows(kernels, &tables, work, pic, trap, tone, s);
}

}  // namespace

void composeTubeFast(const WorkArea& work, const PictureRect& pic, const ScanTrapezoid& trap,
                     ToneFamily tone, double s, const KernelSet& kernels)
{
    if (work.width <= 0 || work.height <= 0) return;
    // Sample offsets are held in 32 bits; rows wider than that (more than 2 GiB of pixels)
    // take the per-pixel form.
    if (work.width > maxSampledWidth(work.pixelBytes)) {
        composeTube(work, pic, trap, tone, s);
        return;
    }
    if (kernels.looksUpTones) {
        composeWithTables(kernels, work, pic, trap, tone, s);
    } else {
        composeRows(kernels, nullptr, work, pic, trap, tone, s);
    }
}

}  // namespace tubeoff
