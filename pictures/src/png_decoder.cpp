// PNG through libspng, read from the byte source row by row.
#include <spng.h>

#include <exception>

#include "tubeoff/pictures/picture_error.h"
#include "picture_decoder.h"

namespace tubeoff::pictures {

namespace {

constexpr std::size_t kSizeFieldsEnd = 24;  // signature, IHDR length and type, width, height
// Ancillary chunks the decoder keeps (text, profiles): at most this much in all.
constexpr std::size_t kChunkCacheBytes = 64u << 20;
constexpr std::size_t kLargestChunk = 0x7FFFFFFF;  // the format's own limit
// Deflate's best case: a 258-byte match in two bits, so no byte of the file stands for
// more than this many bytes of rows.
constexpr std::uint64_t kMostDeflateRatio = 1032;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

class PngDecoder final : public PictureDecoder {
public:
    PngDecoder(ByteSource& source, const PictureLimits& limits) : source_(source), limits_(limits), owner_(spng_ctx_new(0), &spng_ctx_free), context_(owner_.get())
    {
        if (!context_) throw std::bad_alloc();
        std::uint8_t start[kSizeFieldsEnd] = {};
        if (source_.peek(start, sizeof start) < sizeof start) fail("truncated PNG file (header incomplete)");
        checkDeclaredSize(source_, be32(start + 16), be32(start + 20), limits_);
        spng_set_png_stream(context_, &PngDecoder::readBytes, this);
        spng_set_image_limits(context_, static_cast<std::uint32_t>(limits_.maxSide), static_cast<std::uint32_t>(limits_.maxSide));
        spng_set_chunk_limits(context_, kLargestChunk, kChunkCacheBytes);
        check(spng_get_ihdr(context_, &header_));
        size_ = {static_cast<std::int32_t>(header_.width), static_cast<std::int32_t>(header_.height)};
        checkLengthHoldsPicture();
        // The most a file of this size holds: every row unfiltered and stored without
        // compression (16-bit RGBA at worst), an eighth more for encoders that expand,
        // and the metadata.
        const std::uint64_t rawBytes = std::uint64_t{header_.height} * (1 + std::uint64_t{header_.width} * 8);
        source_.setLimit(rawBytes + rawBytes / 8 + limits_.metadataBytes, "more data than a PNG picture of its size holds");
    }
    RgbImage decode() override
    {
        check(spng_decode_image(context_, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE));
        DecodedRows rows(size_);
        const bool interlaced = header_.interlace_method != 0;
        int status = SPNG_OK;
        while (status == SPNG_OK) {
            source_.checkpoint();
            spng_row_info row{};
            check(spng_get_row_info(context_, &row));
            // An interlaced picture is filled pass by pass, each row more than once.
            std::uint8_t* out = interlaced ? rows.row(row.row_num) : rows.nextRow();
            status = spng_decode_row(context_, out, rows.rowBytes());
            if (status != SPNG_EOI) check(status);
        }
        return rows.finish(false);
    }

private:
    // A file of known length shorter than its picture can possibly be compressed to is
    // refused before any pixel memory is taken.
    void checkLengthHoldsPicture() const
    {
        const std::uint64_t length = source_.knownLength();
        if (length == 0) return;
        const std::uint64_t bitsPerPixel = std::uint64_t{header_.bit_depth} * channelsOf(header_.color_type);
        const std::uint64_t rowBytes = 1 + (std::uint64_t{header_.width} * bitsPerPixel + 7) / 8;
        const std::uint64_t rawBytes = rowBytes * header_.height;
        if (rawBytes / kMostDeflateRatio > length) {
            fail("truncated PNG file (" + std::to_string(length) + " bytes cannot hold the " +
                 std::to_string(header_.width) + "x" + std::to_string(header_.height) + " picture its header declares)");
        }
    }

    static std::uint64_t channelsOf(std::uint8_t colourType)
    {
        switch (colourType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;  // grey, palette
        }
    }

    [[noreturn]] void fail(const std::string& what) const { throw PictureError(source_.name() + ": " + what); }

    // An error from the decoder; a fault of the source itself (a read error, the limit,
    // a stop request) is passed on as it was thrown.
    void check(int status)
    {
        if (status == SPNG_OK) return;
        if (sourceError_) std::rethrow_exception(sourceError_);
        if (status == SPNG_IO_EOF) fail("truncated or corrupt PNG picture (the data ends early)");
        fail(std::string("truncated or corrupt PNG picture (") + spng_strerror(status) + ")");
    }

    static int readBytes(spng_ctx*, void* user, void* out, std::size_t length)
    {
        auto* self = static_cast<PngDecoder*>(user);
        try {
            const std::size_t got = self->source_.read(static_cast<std::uint8_t*>(out), length);
            return got == length ? 0 : SPNG_IO_EOF;
        } catch (...) {
            self->sourceError_ = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }

    ByteSource& source_;
    PictureLimits limits_;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> owner_;
    spng_ctx* context_;
    spng_ihdr header_{};
    std::exception_ptr sourceError_;
};

}  // namespace

std::unique_ptr<PictureDecoder> openPng(ByteSource& source, const PictureLimits& limits)
{
    return std::make_unique<PngDecoder>(source, limits);
}

}  // namespace tubeoff::pictures
