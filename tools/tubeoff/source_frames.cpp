#include "source_frames.h"

#include <cstdio>
#include <optional>

#include "picture_files.h"
#include "picture_scaling.h"
#include "sample_pictures.h"

namespace tubeoff::cli {

namespace {
RgbImage fitted(RgbImage picture, PictureSize size, const std::string& path)
{
    if (picture.width == size.width && picture.height == size.height) return picture;
    std::fprintf(stderr, "tubeoff: note: %s is %dx%d; scaled to %dx%d\n", path.c_str(), static_cast<int>(picture.width),
                 static_cast<int>(picture.height), static_cast<int>(size.width), static_cast<int>(size.height));
    return scalePicture(picture, size);
}
}  // namespace

SourceFrames loadSourceFrames(const CommonOptions& options)
{
    // Both pictures are read before anything is decided, so a bad B is reported even
    // when A is fine, and before any output exists.
    std::optional<RgbImage> a;
    std::optional<RgbImage> b;
    if (!options.pictures.empty()) a = loadPicture(options.pictures[0]);
    if (options.pictures.size() > 1) b = loadPicture(options.pictures[1]);

    PictureSize size = kSampleSize;
    if (options.size) {
        size = *options.size;
    } else if (a) {
        size = {a->width, a->height};
    }
    const RgbImage pictureA = a ? fitted(std::move(*a), size, options.pictures[0]) : sampleColourBars(size);
    const RgbImage pictureB = b ? fitted(std::move(*b), size, options.pictures[1]) : sampleLandscape(size);
    return {toFrameMemory(pictureA, options.order), toFrameMemory(pictureB, options.order)};
}

}  // namespace tubeoff::cli
