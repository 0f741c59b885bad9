#pragma once
// The encoders a video file gets by default, by the extension of its name, and their
// constant quality: one table for the preview's video and the mix's output, so that a
// .webm is the same kind of video either way.
#include <string>

namespace tubeoff::sequence {

struct ContainerDefaults {
    const char* extension;  // lower case, without the dot
    const char* video;      // the video encoder by FFmpeg's name
    const char* audio;      // the audio encoder; nullptr: the container holds no sound or
                            // takes the muxer's own choice
};

// The defaults for an extension as lowerExtension gives it; nullptr for another one.
const ContainerDefaults* containerDefaultsFor(const std::string& extension);

// The extension of path in lower case, without the dot; empty when it has none.
std::string lowerExtension(const std::string& path);

// The constant quality (CRF) an encoder that has one gets by default.
int defaultCrf(const std::string& encoder);

}  // namespace tubeoff::sequence
