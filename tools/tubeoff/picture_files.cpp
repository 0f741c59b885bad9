/*
 * Turns a picture file into RGB pixels, or throws a CliError that begins with the path.
 * loadPicture reads the whole file into memory, tells the format from its first bytes and not from
 * its extension, checks the sizes in the headers, and then hands the same bytes to stb_image. The
 * limit on the sides is tested on the decoded size, after which the pixels are copied into an
 * RgbImage.
 */
#include "picture_files.h"

#include <stb_image.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "cli_error.h"

namespace tubeoff::cli {

namespace {

enum class PictureKind { Png, Jpeg, Bmp, Unknown };

const char* kindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Png: return "PNG";
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Unknown: break;
    }
    return "picture";
}

bool startsWith(const std::vector<std::uint8_t>& data, const char* magic, std::size_t length)
{
    return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

PictureKind sniff(const std::vector<std::uint8_t>& data)
{
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8)) return PictureKind::Png;
    if (startsWith(data, "\xff\xd8\xff", 3)) return PictureKind::Jpeg;
    if (startsWith(data, "BM", 2)) return PictureKind::Bmp;
    return PictureKind::Unknown;
}

// The caller must make sure that at + 3 lies inside d. Bytes 00 00 02 80 give 640. Widening to 32
// unsigned bits before the shift keeps a first byte of 0x80 or more from overflowing int.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
           std::uint32_t{d[at + 3]};
}

std::uint32_t littleEndian32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

std::uint32_t littleEndian16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8);
}

// Absolute value of a BMP's signed 32-bit dimension field.
std::uint64_t magnitude(std::uint32_t field)
{
    // 64 bits leave room for the magnitude of the most negative value: 0x80000000 gives
    // 2147483648, and 0xFFFFFFFF, which is -1, gives 1. A negative BMP height marks rows stored
    // top first.
    const std::uint64_t v = field;
    return (field & 0x80000000u) ? (std::uint64_t{1} << 32) - v : v;
}

[[noreturn]] void fail(const std::string& path, const std::string& what)
{
    throw CliError(path + ": " + what);
}

void rejectZeroSize(const std::string& path, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0) {
        fail(path, "zero-size picture (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
}

// The decoder rejects a PNG of zero width or height only as an unknown file, and takes a
// BMP whose pixel array is cut short as whole (the missing rows come out black), so the
// dimensions and the BMP's length are checked here from the headers first.
void checkHeaders(const std::string& path, PictureKind kind, const std::vector<std::uint8_t>& data)
{
    constexpr std::size_t kPngSizeEnd = 24;  // signature, IHDR length and type, width, height
    constexpr std::size_t kBmpHeaderEnd = 54;
    if (kind == PictureKind::Png && data.size() >= kPngSizeEnd) {
        rejectZeroSize(path, bigEndian32(data, 16), bigEndian32(data, 20));
    }
    if (kind == PictureKind::Bmp) {
        constexpr std::size_t kHeaderSizeEnd = 18;
        constexpr std::uint32_t kInfoHeaderSize = 40;  // older 12-byte headers are left to the decoder
        // Bytes 14 to 17 hold the header size, which decides where the later fields lie, so it is
        // read before them.
        if (data.size() < kHeaderSizeEnd) fail(path, "truncated BMP file (header incomplete)");
        if (littleEndian32(data, 14) < kInfoHeaderSize) return;
        if (data.size() < kBmpHeaderEnd) fail(path, "truncated BMP file (header incomplete)");
        const std::uint64_t pixelOffset = littleEndian32(data, 10);
        const std::uint64_t width = magnitude(littleEndian32(data, 18));
        const std::uint64_t height = magnitude(littleEndian32(data, 22));
        const std::uint64_t bitsPerPixel = littleEndian16(data, 28);
        const std::uint32_t compression = littleEndian32(data, 30);
        rejectZeroSize(path, width, height);
        constexpr std::uint32_t kUncompressed = 0;
        constexpr std::uint32_t kBitFields = 3;
        // The data length follows from the dimensions just for these two compression values.
        // Without the limit on the sides, the product below could overflow 64 bits; larger
        // pictures are left to the check in loadPicture.
        const bool sizable = (compression == kUncompressed || compression == kBitFields) && bitsPerPixel > 0 &&
                             width <= kMaxPictureSide && height <= kMaxPictureSide;
        if (sizable) {
            // Rows are padded to a multiple of 4 bytes. At 5 pixels of 24 bits, (120 + 31) / 32 *
            // 4 = 16 bytes; two such rows after an offset of 54 need a file of 86 bytes.
            const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
            if (data.size() < pixelOffset + rowBytes * height) {
                fail(path, "truncated BMP file (" + std::to_string(data.size()) + " bytes, pixel data needs " +
                               std::to_string(pixelOffset + rowBytes * height) + ")");
            }
        }
    }
}

// Lets unique_ptr give the pixels back through stb_image's own function, also when a later check
// throws.
struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

}  // namespace

std::vector<std::uint8_t> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<std::uint8_t> data;
    char chunk[1 << 16];
    // The last read usually comes up short and fails, yet gcount still counts its bytes: 70000
    // bytes arrive as 65536 and then 4464. The next read gets 0 and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.insert(data.end(), chunk, chunk + in.gcount());
    }
    // Reaching the end sets failbit too, so only badbit tells of a read error.
    if (in.bad()) fail(path, std::string("cannot read: ") + std::strerror(errno));
    return data;
}

RgbImage loadPicture(const std::string& path)
{
    const std::vector<std::uint8_t> data = readWholeFile(path);
    if (data.empty()) fail(path, "empty file, not a picture");
    const PictureKind kind = sniff(data);
    if (kind == PictureKind::Unknown) fail(path, "not a PNG, JPEG or BMP picture");
    checkHeaders(path, kind, data);
    // The decoder takes the length as an int, so the cast below must not lose bits.
    if (data.size() > static_cast<std::size_t>(INT32_MAX)) fail(path, "file too large");

    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 3 asks for RGB whatever the file holds; channels receives the file's own count and
    // is not used afterwards.
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels, 3));
    if (!pixels) fail(path, std::string("truncated or corrupt ") + kindName(kind) + " picture, cannot decode it");
    // Covers what checkHeaders does not look at, such as a JPEG or a BMP with the older header.
    rejectZeroSize(path, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        fail(path, "picture too large (" + std::to_string(width) + "x" + std::to_string(height) + "; at most " +
                       std::to_string(kMaxPictureSide) + " on each side)");
    }
    RgbImage picture(width, height);
    // Relies on rgb holding no more than width * height * 3 bytes, the size of the decoder's
    // unpadded result: 24 bytes for 4x2.
    std::memcpy(picture.rgb.data(), pixels.get(), picture.rgb.size());
    return picture;
}

}  // namespace tubeoff::cli
