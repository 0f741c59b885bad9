// Reading pictures: every variant of each format gives the pixels it holds, and hostile
// files (sizes far beyond their data, broken tables, missing or endless data) are refused
// with a message naming the file, from the header where the header tells.
#include <gtest/gtest.h>

#include <functional>

#include "tubeoff/pictures/picture_error.h"
#include "tubeoff/pictures/picture_files.h"
#include "support/picture_fixtures.h"

namespace tubeoff::testing {
namespace {

using pictures::PictureError;
using pictures::MemorySource;
using pictures::PictureFile;
using pictures::RgbImage;

constexpr std::int32_t kWidth = 13;  // odd: BMP rows carry padding
constexpr std::int32_t kHeight = 7;

// Opening already reads the header, so this may throw PictureError before any decoding. The name
// "pic" is the prefix that the refusal messages are checked for.
PictureFile open(const std::vector<std::uint8_t>& bytes)
{
    return PictureFile(std::make_unique<MemorySource>(bytes.data(), bytes.size(), "pic"));
}

RgbImage decode(const std::vector<std::uint8_t>& bytes) { return open(bytes).decode(); }

// The BMP pixel array of rgb (top line first) as 24-bit rows, bottom line first.
std::vector<std::uint8_t> bmpRows24(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height)
{
    // Rounds the row up to a multiple of 4 bytes: width 13 needs 39, and (39 + 3) / 4 * 4 gives
    // 40.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // Starting from zeros means the padding never has to be written; the loops touch pixel bytes
    // only.
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* in = rgb.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
            std::uint8_t* out = rows.data() + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rows;
}

TEST(PictureDecoding, EveryVariantGivesThePixelsItHolds)
{
    const std::vector<std::uint8_t> rgb = seededRgb(kWidth, kHeight, 5);
    const std::vector<std::uint8_t> bottomUp = bmpRows24(rgb, kWidth, kHeight);
    // The same rows reversed: a top-down BMP.
    std::vector<std::uint8_t> topDown;
    const std::size_t stride = bottomUp.size() / kHeight;
    // Whole rows are moved, padding included, so the bytes within a row keep their order. With a
    // stride of 40, the last 40 of the 280 bytes come first.
    for (std::int32_t y = kHeight - 1; y >= 0; --y) {
        topDown.insert(topDown.end(), bottomUp.begin() + static_cast<std::ptrdiff_t>(stride * y),
                       bottomUp.begin() + static_cast<std::ptrdiff_t>(stride * (y + 1)));
    }
    // Every file is built from the same rgb, so one expected picture serves all the cases. The
    // top-down BMP differs from the bottom-up one in two things that must agree: the negative
    // height and the reversed rows.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"PNG", pngFile(rgb, kWidth, kHeight)},
        {"interlaced PNG", interlacedPngFile(rgb, kWidth, kHeight)},
        {"BMP bottom-up", bmpFileWith({kWidth, kHeight, 24, 0, 0, {}, bottomUp})},
        {"BMP top-down", bmpFileWith({kWidth, -kHeight, 24, 0, 0, {}, topDown})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage picture = decode(c.file);
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
        // Comparing inside EXPECT_TRUE keeps a failure short: it reports the case name without
        // printing both byte arrays.
        EXPECT_TRUE(picture.rgb == rgb);
    }
}

TEST(PictureDecoding, BmpPalettesAndBitMasksGiveTheirColours)
{
    // Two pixels a row: colour indices 1, 0 (1- and 8-bit) or 16- and 32-bit values.
    const std::vector<std::uint8_t> palette = {10, 20, 30, 0, 200, 150, 100, 0};  // B, G, R, unused
    // Three little-endian 32-bit masks for red, green and blue: 0xF800, 0x07E0 and 0x001F.
    const std::vector<std::uint8_t> masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0x00, 0, 0};
    // In the 1-bit case the highest bit is the leftmost pixel, so 0x80 reads as indices 1, 0.
    // Index 1 is stored as 200, 150, 100 in blue, green, red order and comes out as 100, 150, 200.
    // The 16-bit values are little-endian: 0x00, 0x80 is 0x8000, whose red field is 16, and 16 *
    // 255 / 31 is 131.6, rounded to 132. In the 32-bit case the fourth byte of each pixel is
    // dropped.
    const struct {
        const char* name;
        BmpFields fields;
        std::vector<std::uint8_t> rgb;  // both pixels
    } cases[] = {
        {"1-bit palette", {2, 1, 1, 0, 2, palette, {0x80, 0, 0, 0}}, {100, 150, 200, 30, 20, 10}},
        {"8-bit palette", {2, 1, 8, 0, 2, palette, {1, 0, 0, 0}}, {100, 150, 200, 30, 20, 10}},
        // 5-5-5 without masks: red 31, then blue 31.
        {"16-bit", {2, 1, 16, 0, 0, {}, {0x00, 0x7C, 0x1F, 0x00}}, {255, 0, 0, 0, 0, 255}},
        // 5-6-5 masks: green 63, then red 16 of 31 (rounded to 132).
        {"16-bit masks", {2, 1, 16, 3, 0, masks565, {0xE0, 0x07, 0x00, 0x80}}, {0, 255, 0, 132, 0, 0}},
        {"32-bit", {2, 1, 32, 0, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8}}, {3, 2, 1, 7, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage picture = decode(bmpFileWith(c.fields));
        EXPECT_TRUE(picture.rgb == c.rgb);
    }
}

TEST(PictureDecoding, JpegWarningsAboutMetadataAloneLeaveThePicture)
{
    const std::vector<std::uint8_t> jpeg = jpegFile(seededRgb(kWidth, kHeight, 6), kWidth, kHeight);
    std::vector<std::uint8_t> revised = jpeg;
    // The index is that of the marker's 0xFF byte. Two marker bytes, two length bytes and the five
    // of "JFIF" with its terminating zero come before the major revision, which is why it sits at
    // offset 9.
    const std::size_t jfif = jpegSegment(revised, 0xE0);
    ASSERT_LT(jfif, revised.size());
    revised.at(jfif + 9) = 3;  // JFIF major revision 3, which the library warns of
    // JPEG is lossy, so the reference is the decoded unchanged file and not the pixels it was made
    // from.
    EXPECT_TRUE(decode(revised).rgb == decode(jpeg).rgb);
}

// A JPEG with its first Huffman table replaced by one of 17 codes of every length: 272
// codes, more than a table of 8-bit values can hold.
std::vector<std::uint8_t> jpegWithOverfullHuffmanTable(const std::vector<std::uint8_t>& jpeg)
{
    const std::size_t at = jpegSegment(jpeg, 0xC4);
    // The length is big-endian and counts its own two bytes but not the marker's, so the next
    // segment starts at at + 2 + length.
    const std::size_t length = std::size_t{jpeg.at(at + 2)} << 8 | jpeg.at(at + 3);
    std::vector<std::uint8_t> table = {0x00};  // DC table 0
    // A table lists how many codes it has of each length from 1 to 16 bits, then one value per
    // code. Sixteen counts of 17 announce 272 values.
    table.insert(table.end(), 16, 17);
    // All 272 announced values are really present, so the segment is complete and only the number
    // of codes is wrong. The cast wraps the last sixteen to 0 to 15.
    for (int i = 0; i < 272; ++i) table.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    // The new length is written to match the new table: 1 + 16 + 272 is 289 bytes, plus 2 for the
    // length field gives 291, stored as 0x01, 0x23.
    out.insert(out.end(), {0xFF, 0xC4, static_cast<std::uint8_t>((table.size() + 2) >> 8),
                           static_cast<std::uint8_t>(table.size() + 2)});
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length), jpeg.end());
    return out;
}

// The JPEG's headers and tables with the scan data left out.
std::vector<std::uint8_t> jpegWithoutScan(const std::vector<std::uint8_t>& jpeg)
{
    // Cuts at the start-of-scan marker, then closes the file with an end-of-image marker, so it
    // ends properly but never starts a scan.
    std::vector<std::uint8_t> out = cut(jpeg, jpegSegment(jpeg, 0xDA));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// One file that must be refused. The message is only a fragment to look for, so the rest of the
// wording may change without breaking the test.
struct HostileCase {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* message;
    bool headerRefuses;  // refused on opening, before decoding starts
};

std::vector<HostileCase> hostileCases()
{
    const std::vector<std::uint8_t> rgb = seededRgb(40, 30, 7);
    const std::vector<std::uint8_t> jpeg = jpegFile(rgb, 40, 30);
    const std::vector<std::uint8_t> png = pngFile(rgb, 40, 30);
    // The sizes mark both sides of the limit. 20000x20000 must be refused as too large, while
    // 16384x16384 passes that check and has to fail for want of data. At 1 bit a pixel that BMP
    // needs 2048 * 16384 bytes, about 33 million, and holds 1000.
    return {
        // Tiny files declaring pictures of gigabytes.
        {"BMP of 26000x26000 in 126 bytes", bmpFileWith({26000, 26000, 24, 0, 0, {}, std::vector<std::uint8_t>(72)}),
         "picture too large (26000x26000", true},
        {"BMP of 15532064x24", bmpFileWith({15532064, 24, 24, 0, 0, {}, std::vector<std::uint8_t>(2250)}),
         "picture too large (15532064x24", true},
        {"BMP of 16384x16384 in 1 KB", bmpFileWith({16384, 16384, 1, 0, 2, {0, 0, 0, 0, 255, 255, 255, 0},
                                                    std::vector<std::uint8_t>(1000)}),
         "truncated BMP file", true},
        {"JPEG of 20000x20000", withJpegSize(jpeg, 20000, 20000), "picture too large (20000x20000", true},
        {"JPEG of 16384x16384 with the data of 40x30", withJpegSize(jpeg, 16384, 16384), "JPEG", false},
        {"PNG of 16384x16384 with no data", pngHeaderOnly(16384, 16384), "truncated PNG file", true},
        {"PNG of 16384x16384 with the data of 40x30",
         [&] {
             std::vector<std::uint8_t> big = png;
             // In a PNG the 8-byte signature, the chunk length and the chunk type fill the first
             // 16 bytes, so the width lies at 16 and the height at 20.
             const std::uint8_t side[4] = {0, 0, 0x40, 0};  // 16384, big-endian
             std::copy(side, side + 4, big.begin() + 16);
             std::copy(side, side + 4, big.begin() + 20);
             // The checksum must be renewed after the edit, or the header would be corrupt and the
             // case would no longer be about the size. It covers 4 type bytes and 13 data bytes
             // from offset 12, so it is stored at 29, highest byte first.
             const std::uint32_t crc = crc32(big.data() + 12, 17);  // IHDR's type and data
             for (int i = 0; i < 4; ++i) big[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
             return big;
         }(),
         "truncated PNG file", true},
        // Broken structure.
        {"JPEG Huffman table of 272 codes", jpegWithOverfullHuffmanTable(jpeg), "Huffman table", true},
        {"JPEG without scan data", jpegWithoutScan(jpeg), "missing SOS marker", true},
        {"JPEG cut in its scan", cut(jpeg, jpeg.size() * 2 / 3), "JPEG", false},
        {"PNG cut in its data", cut(png, png.size() * 2 / 3), "truncated or corrupt PNG", false},
        {"BMP colour outside its palette", bmpFileWith({2, 1, 8, 0, 1, {1, 2, 3, 0}, {0, 1, 0, 0}}),
         "outside its palette of 1", false},
        {"BMP palette larger than its pixels allow", bmpFileWith({2, 1, 1, 0, 3, std::vector<std::uint8_t>(12), {0, 0, 0, 0}}),
         "3 palette colours for 1-bit", true},
        {"BMP mask of no bits", bmpFileWith({1, 1, 16, 3, 0, std::vector<std::uint8_t>(12), {0, 0, 0, 0}}),
         "bad colour bit mask", true},
        {"BMP mask with a gap", bmpFileWith({1, 1, 16, 3, 0, {0x05, 0, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0, 0, 0, 0}}),
         "not contiguous", true},
        {"run-length BMP", bmpFileWith({2, 2, 8, 1, 0, {}, {0, 0, 0, 0}}), "run-length", true},
        {"BMP of 0 bits a pixel", bmpFileWith({2, 2, 0, 0, 0, {}, {0, 0, 0, 0}}), "pixel size of 0 bits", true},
        {"BMP of negative width", bmpFileWith({-2, 2, 24, 0, 0, {}, {}}), "negative width", true},
        {"empty", {}, "empty file", true},
        {"zeros", std::vector<std::uint8_t>(4096, 0), "not a PNG, JPEG or BMP", true},
    };
}

TEST(PictureDecoding, HostileFilesAreRefusedNamingTheFault)
{
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        // Stays empty if nothing is thrown, and the prefix check below then fails, so a file that
        // is accepted cannot pass unnoticed.
        std::string message;
        bool opened = false;
        try {
            PictureFile file = open(c.file);
            // Reached only if the constructor did not throw, which separates a refusal by the
            // header from one during decoding.
            opened = true;
            file.decode();
        } catch (const PictureError& error) {
            message = error.what();
        }
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(message.rfind("pic: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(opened, !c.headerRefuses) << message;
    }
}

}  // namespace
}  // namespace tubeoff::testing
