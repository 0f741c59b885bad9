#include "source_frames.h"

#include <cstdio>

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

std::vector<PictureSize> SourcePictures::inputSizes() const
{
    std::vector<PictureSize> sizes;
    for (const PictureFile& file : files) sizes.push_back(file.size());
    return sizes;
}

SourcePictures openSourcePictures(const CommonOptions& options)
{
    SourcePictures pictures;
    pictures.options = options;
    for (const std::string& path : options.pictures) pictures.files.emplace_back(path);
    pictures.output = kSampleSize;
    if (options.size) {
        pictures.output = *options.size;
    } else if (!pictures.files.empty()) {
        pictures.output = pictures.files[0].size();
    }
    return pictures;
}

SourceFrames loadSourceFrames(SourcePictures& pictures)
{
    const PictureSize size = pictures.output;
    const RowOrder order = pictures.options.order;
    SourceFrames frames;
    // One picture at a time, so only one decoded picture is held beside the frames.
    if (!pictures.files.empty()) {
        frames.a = toFrameMemory(fitted(pictures.files[0].decode(), size, pictures.files[0].name()), order);
    } else {
        frames.a = toFrameMemory(sampleColourBars(size), order);
    }
    if (pictures.files.size() > 1) {
        frames.b = toFrameMemory(fitted(pictures.files[1].decode(), size, pictures.files[1].name()), order);
    } else {
        frames.b = toFrameMemory(sampleLandscape(size), order);
    }
    return frames;
}

SourceFrames loadSourceFrames(const CommonOptions& options)
{
    SourcePictures pictures = openSourcePictures(options);
    return loadSourceFrames(pictures);
}

}  // namespace tubeoff::cli
