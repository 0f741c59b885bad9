/*
 * Turns the command line's picture choices into the two frames a transition reads.
 * openSourcePictures settles the output size from the options and the opened files, and
 * loadSourceFrames then decodes, scales and lays out A and B at that size, drawing a sample for
 * each one not named. SourcePictures carries the options and the open files from the first step to
 * the second, so the caller can look at the sizes in between.
 */
#include "source_frames.h"

#include <cstdio>

#include "process/interrupt.h"
#include "tubeoff/pictures/picture_scaling.h"
#include "tubeoff/pictures/sample_pictures.h"

namespace tubeoff::cli {

namespace {
pictures::RgbImage fitted(pictures::RgbImage picture, pictures::PictureSize size, const std::string& path)
{
    // A picture already at the output size passes through without resampling and without a note.
    if (picture.width == size.width && picture.height == size.height) return picture;
    std::fprintf(stderr, "tubeoff: note: %s is %dx%d; scaled to %dx%d\n", path.c_str(), static_cast<int>(picture.width),
                 static_cast<int>(picture.height), static_cast<int>(size.width), static_cast<int>(size.height));
    return pictures::scalePicture(picture, size);
}
}  // namespace

// Lists the named files only, in the order A, B, and not the samples; the result has the form
// memoryNeeds takes for its inputs.
std::vector<pictures::PictureSize> SourcePictures::inputSizes() const
{
    std::vector<pictures::PictureSize> sizes;
    for (const pictures::PictureFile& file : files) sizes.push_back(file.size());
    return sizes;
}

SourcePictures openSourcePictures(const CommonOptions& options)
{
    SourcePictures pictures;
    pictures.options = options;
    for (const std::string& path : options.pictures) {
        // A stop request ends the reading between reads and rows.
        pictures.files.emplace_back(path, pictures::PictureLimits{}, throwIfInterrupted);
    }
    pictures.output = pictures::kSampleSize;
    if (options.size) {
        pictures.output = *options.size;
    } else if (!pictures.files.empty()) {
        // B's size plays no part: with A at 640x480 and B at 800x600, the output is 640x480 and B
        // is scaled.
        pictures.output = pictures.files[0].size();
    }
    return pictures;
}

SourceFrames loadSourceFrames(SourcePictures& pictures)
{
    const pictures::PictureSize size = pictures.output;
    const RowOrder order = pictures.options.order;
    SourceFrames frames;
    // One picture at a time, so only one decoded picture is held beside the frames.
    if (!pictures.files.empty()) {
        frames.a = pictures::toFrameMemory(fitted(pictures.files[0].decode(), size, pictures.files[0].name()), order);
    } else {
        frames.a = pictures::toFrameMemory(pictures::sampleColourBars(size), order);
    }
    if (pictures.files.size() > 1) {
        frames.b = pictures::toFrameMemory(fitted(pictures.files[1].decode(), size, pictures.files[1].name()), order);
    } else {
        // With only A named, the landscape is drawn directly at A's size, so it needs no scaling.
        frames.b = pictures::toFrameMemory(pictures::sampleLandscape(size), order);
    }
    return frames;
}

SourceFrames loadSourceFrames(const CommonOptions& options)
{
    // A named variable is needed because the other overload takes a non-const reference, which a
    // temporary cannot bind to.
    SourcePictures pictures = openSourcePictures(options);
    return loadSourceFrames(pictures);
}

}  // namespace tubeoff::cli
