#pragma once
// Opening a clip for reading: a local file by its name, whatever the name looks like
// ("10:30.mp4" is a file, never a protocol), or bytes a caller supplies through its own
// AVIOContext. The streams are found before either returns.
#include <string>

#include "av_support.h"

namespace tubeoff::media {

// Throws MediaError naming path when it is not a regular file (a FIFO, a device or a
// folder: a clip is read more than once), or cannot be opened or read.
InputPtr openClipFile(const std::string& path);

// io stays the caller's and must outlive the input; name is used in messages.
InputPtr openClipStream(AVIOContext* io, const std::string& name);

}  // namespace tubeoff::media
