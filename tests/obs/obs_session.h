#pragma once
// libobs running headless for the tests, as OBS Studio runs it: an X server of the test's
// own (Xvfb, software OpenGL), the real OpenGL renderer, the modules a test names opened
// one by one, and at the end obs_shutdown with libobs's count of memory still allocated.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <obs.h>

#include "support/core_mix.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing::obs {

struct Canvas {
    std::uint32_t width;
    std::uint32_t height;
};

// Starts Xvfb and libobs with the given OBS modules (names of the system's modules, plus
// "tubeoff-obs" for the built one) before the first test; shuts libobs down after the last
// and fails when libobs still holds memory or logged an error from tubeoff-obs.
class ObsEnvironment : public ::testing::Environment {
public:
    explicit ObsEnvironment(std::vector<std::string> modules) : modules_(std::move(modules)) {}
    void SetUp() override;
    void TearDown() override;

private:
    std::vector<std::string> modules_;
    int xServer_ = -1;
};

// Sets the canvas (base size), output size, output format and frame rate.
void resetVideo(Canvas base, Canvas output, video_format format, std::uint32_t fps);

// A picture with structure in every direction and seeded noise, written as an RGB PNG for
// an image source; the picture itself in RGBA with alpha 255 (as the core's output has it).
Picture scenePicture(std::uint64_t seed, Canvas canvas);
void writePng(const Picture& picture, const std::string& path);

// A scene holding one image source showing the file, at the canvas's origin.
obs_source_t* imageScene(const std::string& name, const std::string& file);

// The smallest progress in 0..1 that the timeline puts in `segment` or a later one.
float firstProgressOf(Segment segment);

// Lines tubeoff-obs logged so far.
std::vector<std::string> moduleLog();

// The test program's own work folder (removed at the end unless TUBEOFF_OBS_KEEP is set)
// and a file in it.
std::string workFolder();
std::string workFile(const std::string& name);

}  // namespace tubeoff::testing::obs
