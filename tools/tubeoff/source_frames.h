#pragma once
// Clip A's and clip B's frames for a run: read from the named pictures or drawn as the
// built-in samples, all at the output size, laid out as frame memory. In two steps, so
// a run can check what the sizes cost before any pixel is decoded.
#include <memory>
#include <optional>
#include <vector>

#include "tubeoff/pictures/frame_memory.h"
#include "options.h"
#include "tubeoff/pictures/picture_files.h"

namespace tubeoff::cli {

struct SourceFrames {
    pictures::FrameMemory a;
    pictures::FrameMemory b;
};

// The pictures opened and their headers read.
struct SourcePictures {
    CommonOptions options;
    std::vector<pictures::PictureFile> files;  // A's, then B's, as many as named
    pictures::PictureSize output{0, 0};

    std::vector<pictures::PictureSize> inputSizes() const;
};

// Opens the named pictures and reads their headers. Both are opened before anything is
// decided, so a bad B is reported even when A is fine, and before any output exists.
// The output size is --size, else picture A's size, else the samples' size. Throws
// PictureError for a picture that cannot be read.
SourcePictures openSourcePictures(const CommonOptions& options);

// Decodes the pictures and lays them out; a picture of another size than the output is
// stretched to it, with a note on stderr. Throws PictureError for a picture that is cut
// short or corrupt.
SourceFrames loadSourceFrames(SourcePictures& pictures);

// Both steps at once.
SourceFrames loadSourceFrames(const CommonOptions& options);

}  // namespace tubeoff::cli
