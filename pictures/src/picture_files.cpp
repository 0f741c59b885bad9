/*
 * Opens a picture by its leading bytes and gives access to its size and pixels through the
 * matching decoder. PictureFile owns both the byte source and the decoder reading from it, and
 * size and decode simply forward to the latter. The header check and the final assembly of rows
 * also live here, shared by the decoders.
 */
#include "tubeoff/pictures/picture_files.h"

#include <algorithm>
#include <cstring>

#include "tubeoff/pictures/picture_error.h"
#include "picture_decoder.h"

namespace tubeoff::pictures {

namespace {

// As long as the longest signature compared below, that of PNG.
constexpr std::size_t kSignatureBytes = 8;

bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length)
{
    // The length test comes first, so a file shorter than the signature is no match and memcmp
    // stays within the bytes obtained.
    return size >= length && std::memcmp(data, magic, length) == 0;
}

std::unique_ptr<PictureDecoder> openDecoder(ByteSource& source, const PictureLimits& limits)
{
    std::uint8_t signature[kSignatureBytes] = {};
    // Peeking leaves the bytes in the source, since each decoder reads its header from the very
    // start, signature included.
    const std::size_t got = source.peek(signature, sizeof signature);
    if (got == 0) throw PictureError(source.name() + ": empty file, not a picture");
    if (startsWith(signature, got, "\x89PNG\r\n\x1a\n", 8)) return openPng(source, limits);
    if (startsWith(signature, got, "\xff\xd8\xff", 3)) return openJpeg(source, limits);
    if (startsWith(signature, got, "BM", 2)) return openBmp(source, limits);
    throw NotAPictureError(source.name() + ": not a PNG, JPEG or BMP picture");
}

}  // namespace

void checkDeclaredSize(const ByteSource& source, std::uint64_t width, std::uint64_t height,
                       const PictureLimits& limits)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) throw PictureError(source.name() + ": zero-size picture (" + size + ")");
    // Compared in 64 bits, before the decoders narrow the sizes to int32: a PNG field can declare
    // up to 4294967295.
    const auto most = static_cast<std::uint64_t>(limits.maxSide);
    if (width > most || height > most) {
        throw PictureError(source.name() + ": picture too large (" + size + "; at most " +
                           std::to_string(limits.maxSide) + " on each side)");
    }
}

RgbImage DecodedRows::finish(bool bottomUp)
{
    if (bottomUp) {
        const std::size_t rows = bytes_.size() / rowBytes_;
        // bottom is one past the row to swap. With 5 rows, 0 and 4 are exchanged, then 1 and 3,
        // and the loop ends with the middle row in place.
        for (std::size_t top = 0, bottom = rows; top + 1 < bottom; ++top, --bottom) {
            std::swap_ranges(bytes_.begin() + static_cast<std::ptrdiff_t>(top * rowBytes_),
                             bytes_.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes_),
                             bytes_.begin() + static_cast<std::ptrdiff_t>((bottom - 1) * rowBytes_));
        }
    }
    // Gives the collected bytes away, so finish can be called only once per picture.
    return RgbImage(size_.width, size_.height, std::move(bytes_));
}

PictureFile::PictureFile(const std::string& path, const PictureLimits& limits, Checkpoint checkpoint)
    : PictureFile(std::make_unique<FileSource>(path, std::move(checkpoint)), limits)
{
}

PictureFile::PictureFile(std::unique_ptr<ByteSource> source, const PictureLimits& limits) : source_(std::move(source))
{
    // Nothing from the header on is read before the signature names a known format.
    source_->setLimit(limits.metadataBytes, "more data before the picture's size than any picture file holds");
    // The decoder keeps a reference to the source, which lives on the heap, so moving a
    // PictureFile leaves that reference valid.
    decoder_ = openDecoder(*source_, limits);
}

PictureFile::~PictureFile() = default;
PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;

PictureSize PictureFile::size() const { return decoder_->size(); }

RgbImage PictureFile::decode() { return decoder_->decode(); }

}  // namespace tubeoff::pictures
