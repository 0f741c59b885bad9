// BMP, read field by field: the Windows bitmap headers of 12, 40, 52, 56, 108 and 124
// bytes; 1-, 4- and 8-bit palettes; 16- and 32-bit pixels with or without bit masks;
// 24-bit pixels; rows bottom-up or top-down. Compressed bitmaps are refused.
#include <cstring>

#include "tubeoff/pictures/picture_error.h"
#include "picture_decoder.h"

namespace tubeoff::pictures {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kLargestHeaderBytes = 124;
// Values of the header's compression field. Run-length data is refused with its own message, and
// the two bit-field values make readMasks take its masks from the file.
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// Bytes a file may hold between its headers and its pixels (a colour profile, say).
constexpr std::uint64_t kLargestGap = std::uint64_t{16} << 20;

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t shift = 0;
    std::uint32_t max = 0;  // the mask shifted down: 2^bits - 1

    // Scales by value * 255 / max, with max / 2 added to round to nearest. With mask 0x7C00 (shift
    // 10, max 31), pixel 0x4000 gives 16, and (4080 + 15) / 31 = 132. The product is 64-bit
    // because a wide mask would overflow 32 bits. max must not be 0, which readMasks ensures by
    // refusing empty masks.
    std::uint8_t of(std::uint32_t pixel, std::uint32_t mask) const
    {
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
};

// Construction reads everything up to the first pixel row, so a bad header throws before a decoder
// exists. decode carries on from that position and can run just once, since the source moves
// forward.
class BmpDecoder final : public PictureDecoder {
public:
    BmpDecoder(ByteSource& source, const PictureLimits& limits) : source_(source), limits_(limits) { readHeaders(); }

    RgbImage decode() override
    {
        DecodedRows rows(size_);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(rowBytes_));
        for (std::int32_t y = 0; y < size_.height; ++y) {
            source_.checkpoint();
            // The line holds a whole stored row with its padding, so each read ends where the next
            // row starts.
            source_.readExactly(line.data(), line.size(), "truncated BMP file (the pixel data ends early)");
            convertRow(line.data(), rows.nextRow());
        }
        // Rows are converted in file order; finish is told whether that was bottom line first,
        // which is the case unless the height was negative.
        return rows.finish(!topDown_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw PictureError(source_.name() + ": " + what); }

    // Takes the fields in stream order: headers, bit masks, palette, gap. The source must start at
    // the file's first byte, because pixelOffset is counted from there and compared with
    // position().
    void readHeaders()
    {
        std::uint8_t header[kFileHeaderBytes + kLargestHeaderBytes] = {};
        constexpr const char* kCut = "truncated BMP file (header incomplete)";
        // The 4 bytes after the file header give the info header's own length, which decides how
        // much more to read. Accepting just the listed lengths also keeps that second read inside
        // the buffer.
        source_.readExactly(header, kFileHeaderBytes + 4, kCut);
        const std::uint64_t pixelOffset = le32(header + 10);
        const std::uint32_t infoBytes = le32(header + kFileHeaderBytes);
        if (infoBytes != kCoreHeaderBytes && infoBytes != kInfoHeaderBytes && infoBytes != 52 && infoBytes != 56 &&
            infoBytes != 108 && infoBytes != kLargestHeaderBytes) {
            fail("unsupported BMP header of " + std::to_string(infoBytes) + " bytes");
        }
        std::uint8_t* info = header + kFileHeaderBytes;
        source_.readExactly(info + 4, infoBytes - 4, kCut);

        std::uint64_t width = 0;
        std::uint64_t height = 0;
        std::uint32_t planes = 0;
        std::uint32_t compression = kUncompressed;
        std::uint32_t coloursUsed = 0;
        // The 12-byte header has unsigned 16-bit sizes and no compression or colour count, so the
        // defaults above stand and rows are bottom-up.
        if (infoBytes == kCoreHeaderBytes) {
            width = le16(info + 4);
            height = le16(info + 6);
            planes = le16(info + 8);
            bitsPerPixel_ = le16(info + 10);
        } else {
            const auto signedWidth = static_cast<std::int32_t>(le32(info + 4));
            const auto signedHeight = static_cast<std::int32_t>(le32(info + 8));
            if (signedWidth < 0) fail("corrupt BMP header (negative width " + std::to_string(signedWidth) + ")");
            // The magnitude of INT32_MIN does not fit a positive 32-bit height. For other negative
            // heights the sign just marks top-down rows: -480 sets topDown_ and gives height 480.
            if (signedHeight == INT32_MIN) fail("corrupt BMP header (height " + std::to_string(signedHeight) + ")");
            width = static_cast<std::uint64_t>(signedWidth);
            topDown_ = signedHeight < 0;
            height = static_cast<std::uint64_t>(topDown_ ? -static_cast<std::int64_t>(signedHeight) : signedHeight);
            planes = le16(info + 12);
            bitsPerPixel_ = le16(info + 14);
            compression = le32(info + 16);
            coloursUsed = le32(info + 32);
        }
        // Checked while still 64 bits wide, ahead of the narrowing casts and the row size
        // arithmetic below.
        checkDeclaredSize(source_, width, height, limits_);
        size_ = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
        if (planes != 1) fail("corrupt BMP header (" + std::to_string(planes) + " colour planes)");
        if (compression == kRunLength8 || compression == kRunLength4) {
            fail("run-length compressed BMP pictures are not supported; save it uncompressed");
        }
        if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields) {
            fail("unsupported BMP compression " + std::to_string(compression));
        }
        // Must come before the palette: it rejects unsupported pixel sizes, which readPalette
        // relies on for its shift, and masks after a 40-byte header precede the palette in the
        // stream.
        readMasks(info, infoBytes, compression);
        const std::uint64_t paletteEntryBytes = infoBytes == kCoreHeaderBytes ? 3 : 4;
        if (bitsPerPixel_ <= 8) readPalette(coloursUsed, paletteEntryBytes);

        // Tested before the subtraction below, which is unsigned and would wrap.
        if (pixelOffset < source_.position()) fail("corrupt BMP header (pixel data starts inside the headers)");
        if (pixelOffset - source_.position() > kLargestGap) fail("corrupt BMP header (pixel data offset too large)");
        // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 +
        // 31) / 32 = 4 words, so 16 bytes, of which one is padding.
        rowBytes_ = (width * bitsPerPixel_ + 31) / 32 * 4;
        const std::uint64_t end = pixelOffset + rowBytes_ * height;
        const std::uint64_t length = source_.knownLength();
        // A length of 0 counts as unknown; a cut file then shows up when a read comes up short.
        if (length != 0 && length < end) {
            fail("truncated BMP file (" + std::to_string(length) + " bytes, pixel data needs " + std::to_string(end) +
                 ")");
        }
        source_.setLimit(end, "larger than its BMP header says");
        source_.skip(pixelOffset - source_.position(), "truncated BMP file (the pixel data is missing)");
    }

    // Fills masks_ and channels_ for 16- and 32-bit pixels and leaves them untouched for smaller
    // sizes and 24 bits. Without bit fields, each channel gets 5 bits of a 16-bit pixel or 8 bits
    // of a 32-bit one.
    void readMasks(const std::uint8_t* info, std::uint32_t infoBytes, std::uint32_t compression)
    {
        const bool masked = compression == kBitFields || compression == kAlphaBitFields;
        switch (bitsPerPixel_) {
        case 1:
        case 4:
        case 8:
        case 24:
            if (masked) fail("corrupt BMP header (bit masks for " + std::to_string(bitsPerPixel_) + "-bit pixels)");
            return;
        case 16:
            masks_[0] = 0x7C00;
            masks_[1] = 0x03E0;
            masks_[2] = 0x001F;
            break;
        case 32:
            masks_[0] = 0x00FF0000;
            masks_[1] = 0x0000FF00;
            masks_[2] = 0x000000FF;
            break;
        default: fail("unsupported BMP pixel size of " + std::to_string(bitsPerPixel_) + " bits");
        }
        if (masked) {
            std::uint8_t extra[12] = {};
            // Headers longer than 40 bytes hold the masks at this offset inside themselves,
            // already read into info.
            const std::uint8_t* at = info + kInfoHeaderBytes;
            if (infoBytes == kInfoHeaderBytes) {
                // The masks follow the 40-byte header (a fourth, for alpha, is not used).
                source_.readExactly(extra, sizeof extra, "truncated BMP file (bit masks missing)");
                if (compression == kAlphaBitFields) source_.skip(4, "truncated BMP file (bit masks missing)");
                at = extra;
            } else if (infoBytes == kCoreHeaderBytes) {
                fail("corrupt BMP header (bit masks with the 12-byte header)");
            }
            for (int c = 0; c < 3; ++c) masks_[c] = le32(at + 4 * c);
        }
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t mask = masks_[c];
            const std::uint32_t fits = bitsPerPixel_ == 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel_) - 1;
            // An empty mask must be refused here: the loop below would find no set bit to stop at,
            // and Channel::of would divide by zero.
            if (mask == 0 || (mask & ~fits) != 0) fail("corrupt BMP header (bad colour bit mask)");
            std::uint32_t shift = 0;
            while (((mask >> shift) & 1u) == 0) ++shift;
            const std::uint32_t shifted = mask >> shift;
            // Adding 1 to an unbroken run of ones clears them all, so the test gives 0 for
            // contiguous bits: 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0. A mask of 0x0A shifts
            // to 5, and 5 & 6 is 4.
            if ((shifted & (shifted + 1)) != 0) fail("corrupt BMP header (colour bit mask not contiguous)");
            channels_[c] = {shift, shifted};
        }
    }

    void readPalette(std::uint32_t coloursUsed, std::uint64_t entryBytes)
    {
        const std::uint32_t most = 1u << bitsPerPixel_;
        // A count of 0 stands for a full palette, 16 colours at 4 bits. A smaller palette is
        // accepted, and convertRow then refuses pixels that point beyond it.
        const std::uint32_t count = coloursUsed == 0 ? most : coloursUsed;
        if (count > most) {
            fail("corrupt BMP header (" + std::to_string(count) + " palette colours for " +
                 std::to_string(bitsPerPixel_) + "-bit pixels)");
        }
        std::uint8_t entry[4] = {};
        for (std::uint32_t i = 0; i < count; ++i) {
            source_.readExactly(entry, static_cast<std::size_t>(entryBytes), "truncated BMP file (palette incomplete)");
            palette_.push_back(Colour{{entry[2], entry[1], entry[0]}});
        }
    }

    void convertRow(const std::uint8_t* in, std::uint8_t* out) const
    {
        const auto width = static_cast<std::size_t>(size_.width);
        switch (bitsPerPixel_) {
        case 24:
            for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            return;
        case 16:
        case 32: {
            const std::size_t step = bitsPerPixel_ / 8;
            for (std::size_t x = 0; x < width; ++x, in += step, out += 3) {
                const std::uint32_t pixel = step == 2 ? le16(in) : le32(in);
                for (int c = 0; c < 3; ++c) out[c] = channels_[c].of(pixel, masks_[c]);
            }
            return;
        }
        default: {
            const std::uint32_t bits = bitsPerPixel_;
            const std::uint32_t perByte = 8 / bits;
            const std::uint32_t mask = (1u << bits) - 1;
            for (std::size_t x = 0; x < width; ++x, out += 3) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and
                // x = 1 gives shift 0; at 1 bit, x = 10 reads byte 1 with shift 5.
                const std::uint32_t shift = 8 - bits * (1 + static_cast<std::uint32_t>(x % perByte));
                const std::uint32_t index = (in[x / perByte] >> shift) & mask;
                if (index >= palette_.size()) {
                    fail("corrupt BMP file (colour " + std::to_string(index) + " outside its palette of " +
                         std::to_string(palette_.size()) + ")");
                }
                std::memcpy(out, palette_[index].rgb, 3);
            }
        }
        }
    }

    struct Colour {
        std::uint8_t rgb[3];
    };

    // Not owned: the source must outlive the decoder, and nothing else may read from it between
    // construction and decode.
    ByteSource& source_;
    PictureLimits limits_;
    std::uint32_t bitsPerPixel_ = 0;
    bool topDown_ = false;
    std::uint64_t rowBytes_ = 0;
    std::uint32_t masks_[3] = {};
    Channel channels_[3];
    std::vector<Colour> palette_;
};

}  // namespace

std::unique_ptr<PictureDecoder> openBmp(ByteSource& source, const PictureLimits& limits)
{
    return std::make_unique<BmpDecoder>(source, limits);
}

}  // namespace tubeoff::pictures
