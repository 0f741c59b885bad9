#pragma once
// Clip A's and clip B's frames for a run: read from the named pictures or drawn as the
// built-in samples, all at the output size, laid out as frame memory.
#include "frame_memory.h"
#include "options.h"

namespace tubeoff::cli {

struct SourceFrames {
    FrameMemory a;
    FrameMemory b;
};

// The output size is --size, else picture A's size, else the samples' size. A picture
// of another size is stretched to it, with a note on stderr. Throws CliError for a
// picture that cannot be read.
SourceFrames loadSourceFrames(const CommonOptions& options);

}  // namespace tubeoff::cli
