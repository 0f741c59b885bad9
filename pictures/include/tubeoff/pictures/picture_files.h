#pragma once
// Reading pictures from PNG, JPEG and BMP files, with a message naming the file and the
// fault for everything that is not a whole, non-empty picture. The signature is checked
// on the first bytes and the declared size on the header, before the rest is read or
// any pixel memory is taken; a file is read only as far as its picture goes.
#include <memory>
#include <string>

#include "tubeoff/pictures/byte_source.h"
#include "tubeoff/pictures/picture_error.h"
#include "tubeoff/pictures/picture_limits.h"
#include "tubeoff/pictures/rgb_image.h"

namespace tubeoff::pictures {

class PictureDecoder;

class PictureFile {
public:
    // Opens path (any kind of file but a folder) and reads its header. Throws PictureError
    // for a missing or unreadable file, one that is not a PNG, JPEG or BMP picture, a
    // corrupt header, or a declared size of zero or above limits.maxSide on a side; and
    // what checkpoint throws, which it calls before each read and between rows.
    explicit PictureFile(const std::string& path, const PictureLimits& limits = {}, Checkpoint checkpoint = {});
    // The same for bytes from any source (which carries its own checkpoint).
    explicit PictureFile(std::unique_ptr<ByteSource> source, const PictureLimits& limits = {});
    ~PictureFile();
    PictureFile(PictureFile&&) noexcept;
    PictureFile& operator=(PictureFile&&) noexcept;

    const std::string& name() const { return source_->name(); }
    PictureSize size() const;
    // The pixels (alpha, if any, is dropped; grey becomes RGB). Throws PictureError for data
    // that is cut short or corrupt. Call once.
    RgbImage decode();

private:
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<PictureDecoder> decoder_;
};

}  // namespace tubeoff::pictures
