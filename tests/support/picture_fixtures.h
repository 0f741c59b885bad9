#pragma once
// Picture files for the tests, built independently of the tool's own writers: BMP files
// around a given pixel array, PNG and JPEG through the image libraries, and broken ones.
#include <spng.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tubeoff/frame_layout.h"
#include "support/seeded_bytes.h"

namespace tubeoff::testing {

// Host-style frame memory (stride-padded rows) of seeded bytes, padding included.
inline std::vector<std::uint8_t> seededFrameMemory(std::int32_t width, std::int32_t height, std::uint64_t seed)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowStrideFor(width)) * static_cast<std::size_t>(height));
    SeededBytes(seed).fill(bytes.data(), bytes.size());
    return bytes;
}

inline void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 24-bit BMP whose pixel array is pixels as given; a negative height marks top-down rows.
inline std::vector<std::uint8_t> bmpFile(const std::vector<std::uint8_t>& pixels, std::int32_t width,
                                         std::int32_t height)
{
    std::vector<std::uint8_t> out = {'B', 'M'};
    putLittleEndian(out, 54 + static_cast<std::uint32_t>(pixels.size()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 54, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(pixels.size()), 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Rows of R, G, B bytes, top line first, of a picture w x h.
inline std::vector<std::uint8_t> seededRgb(std::int32_t width, std::int32_t height, std::uint64_t seed)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    SeededBytes(seed).fill(rgb.data(), rgb.size());
    return rgb;
}

inline void appendTo(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

inline std::vector<std::uint8_t> pngFile(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(appendTo, &out, width, height, 3, rgb.data(), width * 3);
    return out;
}

inline std::vector<std::uint8_t> jpegFile(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(appendTo, &out, width, height, 3, rgb.data(), 90);
    return out;
}

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG header claiming width x height, with an empty image and IEND.
inline std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const std::uint32_t crc = crc32(out.data() + start, out.size() - start);
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {width, height}) {
        for (int i = 3; i >= 0; --i) header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk("IHDR", header);
    chunk("IEND", {});
    return out;
}

inline std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// An Adam7-interlaced 8-bit RGB PNG, through libspng's encoder.
inline std::vector<std::uint8_t> interlacedPngFile(const std::vector<std::uint8_t>& rgb, std::int32_t width,
                                                   std::int32_t height)
{
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    header.interlace_method = SPNG_INTERLACE_ADAM7;
    spng_set_ihdr(context, &header);
    std::vector<std::uint8_t> out;
    if (spng_encode_image(context, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t size = 0;
        int error = 0;
        void* bytes = spng_get_png_buffer(context, &size, &error);
        if (bytes) out.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
        std::free(bytes);
    }
    spng_ctx_free(context);
    return out;
}

// A BMP with a 40-byte header and any field values, for files as a hostile writer makes
// them: palette and masks go between the header and the pixels.
struct BmpFields {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint8_t> paletteAndMasks;
    std::vector<std::uint8_t> pixels;
};

inline std::vector<std::uint8_t> bmpFileWith(const BmpFields& f)
{
    const auto offset = static_cast<std::uint32_t>(54 + f.paletteAndMasks.size());
    std::vector<std::uint8_t> out = {'B', 'M'};
    putLittleEndian(out, offset + static_cast<std::uint32_t>(f.pixels.size()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, offset, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(f.width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(f.height), 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, f.bitsPerPixel, 2);
    putLittleEndian(out, f.compression, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(f.pixels.size()), 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, f.coloursUsed, 4);
    putLittleEndian(out, 0, 4);
    out.insert(out.end(), f.paletteAndMasks.begin(), f.paletteAndMasks.end());
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    return out;
}

// Where the first JPEG segment with this marker starts (its 0xFF byte); the file's size
// when there is none before the scan data.
inline std::size_t jpegSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker)
{
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    return jpeg.size();
}

// The JPEG with the size in its frame header changed: the data stays as it was.
inline std::vector<std::uint8_t> withJpegSize(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                              std::uint16_t height)
{
    const std::size_t frame = jpegSegment(jpeg, 0xC0);
    jpeg.at(frame + 5) = static_cast<std::uint8_t>(height >> 8);
    jpeg.at(frame + 6) = static_cast<std::uint8_t>(height);
    jpeg.at(frame + 7) = static_cast<std::uint8_t>(width >> 8);
    jpeg.at(frame + 8) = static_cast<std::uint8_t>(width);
    return jpeg;
}

}  // namespace tubeoff::testing

namespace tubeoff::testing {

struct BmpContents {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for top-down rows
    std::uint16_t bitsPerPixel = 0;
    std::vector<std::uint8_t> pixels;
};

// The header fields and the pixel array of an uncompressed BMP file.
inline BmpContents readBmp(const std::vector<std::uint8_t>& file)
{
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{file.at(at)} | std::uint32_t{file.at(at + 1)} << 8 | std::uint32_t{file.at(at + 2)} << 16 |
               std::uint32_t{file.at(at + 3)} << 24;
    };
    BmpContents bmp;
    bmp.width = static_cast<std::int32_t>(u32(18));
    bmp.height = static_cast<std::int32_t>(u32(22));
    bmp.bitsPerPixel = static_cast<std::uint16_t>(file.at(28) | file.at(29) << 8);
    bmp.pixels.assign(file.begin() + u32(10), file.end());
    return bmp;
}

}  // namespace tubeoff::testing
