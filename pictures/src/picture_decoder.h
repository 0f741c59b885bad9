#pragma once
// One decoder per picture format, behind one interface: the header is read and checked
// when the decoder is made, the pixels only when asked for.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tubeoff/pictures/byte_source.h"
#include "tubeoff/pictures/picture_limits.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // The size the header declares, already checked against the limits.
    PictureSize size() const { return size_; }
    // The whole picture, or PictureError for data that is cut short or corrupt.
    virtual RgbImage decode() = 0;

protected:
    PictureSize size_{0, 0};
};

// Each reads its header from the start of source (the signature included) and throws
// PictureError naming the file for a header that is corrupt or declares a size outside the
// limits. The decoder reads from source, which must outlive it.
std::unique_ptr<PictureDecoder> openBmp(ByteSource& source, const PictureLimits& limits);
std::unique_ptr<PictureDecoder> openPng(ByteSource& source, const PictureLimits& limits);
std::unique_ptr<PictureDecoder> openJpeg(ByteSource& source, const PictureLimits& limits);

// Throws PictureError for a zero width or height, or one above limits.maxSide.
void checkDeclaredSize(const ByteSource& source, std::uint64_t width, std::uint64_t height,
                       const PictureLimits& limits);

// Decoded rows collected in file order into memory reserved for the whole picture;
// pages are touched only as rows arrive, so a file that declares a large picture but
// holds little data costs little before it is refused.
class DecodedRows {
public:
    DecodedRows(PictureSize size) : size_(size), rowBytes_(static_cast<std::size_t>(size.width) * 3)
    {
        bytes_.reserve(rowBytes_ * static_cast<std::size_t>(size.height));
    }
    // Room for the next row, top line first unless the file stores the bottom first.
    std::uint8_t* nextRow()
    {
        bytes_.resize(bytes_.size() + rowBytes_);
        return bytes_.data() + bytes_.size() - rowBytes_;
    }
    // Room for row y, for files that fill rows out of order (interlaced ones); the rows
    // before it are made too, blank.
    std::uint8_t* row(std::size_t y)
    {
        if (bytes_.size() < (y + 1) * rowBytes_) bytes_.resize((y + 1) * rowBytes_);
        return bytes_.data() + y * rowBytes_;
    }
    std::size_t rowBytes() const { return rowBytes_; }
    // The picture; bottomUp turns rows stored bottom line first the right way up.
    RgbImage finish(bool bottomUp);

private:
    PictureSize size_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tubeoff::pictures
