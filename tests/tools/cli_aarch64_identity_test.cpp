// tubeoff built for 64-bit ARM, run under qemu, against this build's tubeoff: for the
// same inputs and options every output file is identical, byte for byte, in every segment
// of the timeline. Needs the aarch64 preset's build.
#include <gtest/gtest.h>

#include <filesystem>

#include "identity_cases.h"
#include "support/picture_fixtures.h"
#include "run_tool.h"

#ifndef TUBEOFF_AARCH64_CLI_PATH
#error "TUBEOFF_AARCH64_CLI_PATH must name the aarch64 build's tubeoff"
#endif

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 37;  // odd: every row has a byte of padding
constexpr std::int32_t kHeight = 29;

class Aarch64Identity : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(armProgram)) {
            FAIL() << "the 64-bit ARM tubeoff " << armProgram << " is missing: build the aarch64 preset first "
                   << "(scripts/test.sh builds every preset before testing), or point the CMake cache "
                   << "variable TUBEOFF_AARCH64_DIR at an aarch64 build";
        }
        if (!std::filesystem::exists(TUBEOFF_QEMU_AARCH64)) FAIL() << "qemu-aarch64 is not installed";
    }

    // The file each build writes for the same arguments; "OUT" in args names it.
    struct Outputs {
        std::vector<std::uint8_t> native;
        std::vector<std::uint8_t> arm;
    };
    Outputs bothBuilds(std::vector<std::string> args, const std::string& extension)
    {
        Outputs outputs;
        for (bool arm : {false, true}) {
            const std::string name = std::string(arm ? "arm." : "native.") + extension;
            std::vector<std::string> named = args;
            for (std::string& a : named) {
                if (a == "OUT") a = name;
            }
            std::filesystem::remove(folder.file(name));
            const RunResult run = arm ? runAarch64Program(armProgram, named, folder.path())
                                      : runTubeoff(named, folder.path());
            EXPECT_EQ(run.exitCode, 0) << (arm ? "aarch64: " : "native: ") << run.err;
            (arm ? outputs.arm : outputs.native) = readBytes(folder.file(name));
        }
        return outputs;
    }

    const std::string armProgram = TUBEOFF_AARCH64_CLI_PATH;
    ScratchFolder folder;
};

TEST_F(Aarch64Identity, BmpFramesAreIdenticalForEverySegment)
{
    const std::vector<std::uint8_t> a = seededFrameMemory(kWidth, kHeight, 61);
    const std::vector<std::uint8_t> b = seededFrameMemory(kWidth, kHeight, 62);
    writeBytes(folder.file("a.bmp"), bmpFile(a, kWidth, kHeight));
    writeBytes(folder.file("b.bmp"), bmpFile(b, kWidth, kHeight));
    for (const ProgressCase& c : identityProgressCases()) {
        SCOPED_TRACE("progress " + c.text + " (" + segmentName(classify(c.value).segment) + ")");
        const Outputs out =
            bothBuilds({"frame", "a.bmp", "b.bmp", "--progress", c.text, "--format", "bmp", "-o", "OUT"}, "bmp");
        ASSERT_FALSE(out.native.empty());
        EXPECT_TRUE(out.arm == out.native) << "the aarch64 BMP file differs from the native one";
        EXPECT_TRUE(samePixels(readBmp(out.arm).pixels, coreFrame(a, b, kWidth, kHeight, c.value), kWidth))
            << "the aarch64 frame is not the core's frame";
    }
}

// Decoding, scaling to the output size, both renderers, both row orders and PNG output:
// the tool's own arithmetic around the core, on pictures of other sizes.
TEST_F(Aarch64Identity, ScaledPicturesGiveIdenticalFilesWithEveryOption)
{
    writeBytes(folder.file("a.png"), pngFile(seededRgb(23, 17, 63), 23, 17));
    writeBytes(folder.file("b.jpg"), jpegFile(seededRgb(50, 41, 64), 50, 41));
    const char* segments[] = {"0", "0.1", "0.17", "0.2", "0.25", "0.5", "0.8", "1"};
    const std::vector<std::vector<std::string>> variants = {
        {"--format", "bmp"},
        {"--format", "bmp", "--reference", "--top-down"},
        {"--format", "png"},
    };
    for (const char* progress : segments) {
        for (const std::vector<std::string>& options : variants) {
            const std::string extension = options[1];
            SCOPED_TRACE(std::string("progress ") + progress + ", " + options[1] + (options.size() > 2 ? " reference top-down" : ""));
            std::vector<std::string> args = {"frame", "a.png", "b.jpg", "--size", "37x29", "--progress", progress,
                                             "-o", "OUT"};
            args.insert(args.end(), options.begin(), options.end());
            const Outputs out = bothBuilds(args, extension);
            ASSERT_FALSE(out.native.empty());
            EXPECT_TRUE(out.arm == out.native) << "the aarch64 " << extension << " file differs from the native one";
        }
    }
}

}  // namespace
}  // namespace tubeoff::testing
