/*
 * Builds whole PNG and BMP files in byte vectors. For PNG, stb_image_write does the compression
 * and hands its output to a callback that appends it. For BMP, the header fields are appended in
 * file order, so the sequence of put16 and put32 calls is the file layout itself, and the frame's
 * bytes follow.
 */
#include "tubeoff/pictures/image_encoding.h"

#include <stb_image_write.h>

#include <stdexcept>

namespace tubeoff::pictures {

namespace {
// The writer may deliver its output in several blocks, so each is added after the last.
void appendToVector(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Low byte first, as BMP stores its numbers: 24 becomes the bytes 0x18, 0x00.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& picture)
{
    std::vector<std::uint8_t> out;
    const int ok = stbi_write_png_to_func(appendToVector, &out, picture.width, picture.height, 3,
                                          picture.rgb.data(), picture.width * 3);
    if (!ok) throw std::runtime_error("PNG encoding failed");
    return out;
}

std::vector<std::uint8_t> encodeBmp(const FrameMemory& frame, RowOrder order)
{
    constexpr std::uint32_t kFileHeaderSize = 14;
    constexpr std::uint32_t kInfoHeaderSize = 40;
    constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
    const auto pixelBytes = static_cast<std::uint32_t>(frame.bytes.size());
    const std::uint32_t height = static_cast<std::uint32_t>(frame.height);
    // Two's complement of the height for a top-down frame.
    const std::uint32_t heightField = order == RowOrder::TopDown ? ~height + 1u : height;

    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + frame.bytes.size());
    out.push_back('B');
    out.push_back('M');
    put32(out, kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    put32(out, 0);  // reserved
    // Offset of the pixels from the start of the file: 54, as no palette or masks follow the
    // headers.
    put32(out, kFileHeaderSize + kInfoHeaderSize);
    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(frame.width));
    // A top-down height of 480 is written as 0xFFFFFE20, which reads back as -480.
    put32(out, heightField);
    put16(out, 1);   // planes
    put16(out, 24);  // bits per pixel
    put32(out, 0);   // uncompressed
    put32(out, pixelBytes);
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, 0);  // palette colours
    put32(out, 0);  // important colours
    // No conversion is needed because the frame already has BMP's byte order and its rows padded
    // to four bytes.
    out.insert(out.end(), frame.bytes.begin(), frame.bytes.end());
    return out;
}

}  // namespace tubeoff::pictures
