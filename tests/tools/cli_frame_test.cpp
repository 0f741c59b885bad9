// tubeoff frame: BMP in, BMP out gives the portable core's bytes for every segment, in
// both row orders; pictures of other sizes are scaled; PNG output shows the picture
// the right way up.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <set>

#include "identity_cases.h"
#include "support/picture_fixtures.h"
#include "run_tool.h"
#include "tubeoff/progress_text.h"

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 37;  // odd: every row has a byte of padding
constexpr std::int32_t kHeight = 29;

class FrameCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeBytes(folder.file("a.bmp"), bmpFile(a, kWidth, kHeight));
        writeBytes(folder.file("b.bmp"), bmpFile(b, kWidth, kHeight));
    }

    // Runs tubeoff frame on the two BMPs and returns the output BMP's contents.
    BmpContents renderBmp(const std::string& progressText, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"frame", "a.bmp", "b.bmp", "--progress", progressText,
                                         "--format", "bmp", "-o", "out.bmp"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = runTubeoff(args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readBmp(readBytes(folder.file("out.bmp")));
    }

    ScratchFolder folder;
    // Padding bytes are seeded too: the program must not depend on them.
    const std::vector<std::uint8_t> a = seededFrameMemory(kWidth, kHeight, 11);
    const std::vector<std::uint8_t> b = seededFrameMemory(kWidth, kHeight, 12);
};

TEST_F(FrameCommand, CasesReachEverySegment)
{
    std::set<Segment> reached;
    for (const ProgressCase& c : identityProgressCases()) reached.insert(classify(c.value).segment);
    EXPECT_EQ(reached.size(), 8u);
}

TEST_F(FrameCommand, BmpOutputIsTheCoreFrameForEveryProgress)
{
    for (const ProgressCase& c : identityProgressCases()) {
        SCOPED_TRACE(c.text + " is " + describeProgress(c.value));
        const BmpContents out = renderBmp(c.text);
        EXPECT_EQ(out.width, kWidth);
        EXPECT_EQ(out.height, kHeight);
        EXPECT_EQ(out.bitsPerPixel, 24);
        // Whole pixel array: pixel bytes as the core renders them, padding zero.
        EXPECT_TRUE(out.pixels == coreFrame(a, b, kWidth, kHeight, c.value));
    }
}

// TUBEOFF_KERNELS caps the kernel set: every set's frame is the core's, quietly; a name of
// no set gives one warning naming the variable and the valid names, and the same frame.
TEST_F(FrameCommand, KernelCapKeepsTheFrameAndWarnsOnceOfAnUnknownName)
{
    const float progress = 0.17f;  // collapse 2: the scan-line and picture runs
    const std::vector<std::uint8_t> want = coreFrame(a, b, kWidth, kHeight, progress);
    const std::vector<std::string> args = {"frame", "a.bmp", "b.bmp", "--progress", "0.17", "--format", "bmp",
                                           "-o", "out.bmp"};
    for (const char* cap : {"plain", "sse2", "avx", "avx2", "avx512", "", "avx-2"}) {
        SCOPED_TRACE(std::string("TUBEOFF_KERNELS=") + cap);
        const RunResult run = runTubeoff(args, folder.path(), {std::string("TUBEOFF_KERNELS=") + cap});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(readBmp(readBytes(folder.file("out.bmp"))).pixels == want);
        if (std::string(cap) == "avx-2") {
            const std::string warning =
                "tubeoff: TUBEOFF_KERNELS=avx-2 names no kernel set (plain|sse2|avx|avx2|avx512|simd128); using ";
            EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(FrameCommand, TopDownRendersRowZeroAsTheTopLine)
{
    // The input BMPs are bottom-up; top-down frame memory holds their rows reversed.
    const std::vector<std::uint8_t> topDownA = reversedRows(a, kWidth);
    const std::vector<std::uint8_t> topDownB = reversedRows(b, kWidth);
    for (const char* text : {"0", "0.1", "0.17", "0.2", "0.5", "0.8", "1"}) {
        SCOPED_TRACE(std::string("progress ") + text);
        const float progress = std::strtof(text, nullptr);
        const BmpContents out = renderBmp(text, {"--top-down"});
        EXPECT_EQ(out.height, -kHeight);
        EXPECT_TRUE(out.pixels == coreFrame(topDownA, topDownB, kWidth, kHeight, progress));
    }
    // The collapse is not symmetric top to bottom, so the row order shows in the picture.
    EXPECT_FALSE(coreFrame(reversedRows(a, kWidth), reversedRows(b, kWidth), kWidth, kHeight, 0.1f) ==
                 reversedRows(coreFrame(a, b, kWidth, kHeight, 0.1f), kWidth));
}

TEST_F(FrameCommand, ReferenceRendererGivesTheSameBytes)
{
    for (const char* text : {"0.1", "0.17", "0.2", "0.8"}) {
        SCOPED_TRACE(std::string("progress ") + text);
        EXPECT_TRUE(renderBmp(text, {"--reference"}).pixels ==
                    coreFrame(a, b, kWidth, kHeight, std::strtof(text, nullptr)));
    }
}

TEST_F(FrameCommand, OutputFormatFollowsTheFileName)
{
    ASSERT_EQ(runTubeoff({"frame", "a.bmp", "b.bmp", "--progress", "0.8", "-o", "x.BMP"}, folder.path()).exitCode, 0);
    EXPECT_TRUE(readBmp(readBytes(folder.file("x.BMP"))).pixels == coreFrame(a, b, kWidth, kHeight, 0.8f));
    ASSERT_EQ(runTubeoff({"frame", "a.bmp", "b.bmp", "--progress", "0.8", "-o", "x.img"}, folder.path()).exitCode, 0);
    const std::vector<std::uint8_t> png = readBytes(folder.file("x.img"));
    EXPECT_TRUE(png.size() > 8 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G');
}

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

DecodedPicture decode(const std::string& path)
{
    const std::vector<std::uint8_t> file = readBytes(path);
    DecodedPicture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &picture.width,
                                                  &picture.height, &channels, 3);
    if (pixels) {
        picture.rgb.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 3);
        stbi_image_free(pixels);
    }
    return picture;
}

TEST(FramePictures, PngOutputShowsClipsUprightInBothRowOrders)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> rgbA = seededRgb(23, 17, 21);
    const std::vector<std::uint8_t> rgbB = seededRgb(23, 17, 22);
    writeBytes(folder.file("a.png"), pngFile(rgbA, 23, 17));
    writeBytes(folder.file("b.png"), pngFile(rgbB, 23, 17));
    for (const char* order : {"", "--top-down"}) {
        SCOPED_TRACE(order);
        for (const auto& [progress, expected] : {std::pair{"0", &rgbA}, std::pair{"1", &rgbB}}) {
            std::vector<std::string> args = {"frame", "a.png", "b.png", "--progress", progress, "-o", "out.png"};
            if (*order) args.push_back(order);
            ASSERT_EQ(runTubeoff(args, folder.path()).exitCode, 0);
            const DecodedPicture out = decode(folder.file("out.png"));
            EXPECT_EQ(out.width, 23);
            EXPECT_EQ(out.height, 17);
            EXPECT_TRUE(out.rgb == *expected) << "progress " << progress;
        }
    }
}

// A picture of one colour, scaled to any size, stays that colour.
std::vector<std::uint8_t> uniformRgb(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g,
                                     std::uint8_t b)
{
    std::vector<std::uint8_t> rgb;
    for (std::int32_t i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

TEST(FramePictures, PicturesOfAnotherSizeAreScaledWithANote)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> rgbA = seededRgb(40, 30, 31);
    writeBytes(folder.file("a.png"), pngFile(rgbA, 40, 30));
    writeBytes(folder.file("b.jpg"), jpegFile(uniformRgb(20, 10, 200, 100, 50), 20, 10));
    writeBytes(folder.file("c.png"), pngFile(uniformRgb(7, 90, 10, 20, 30), 7, 90));

    // B takes A's size.
    RunResult run = runTubeoff({"frame", "a.png", "b.jpg", "--progress", "1", "-o", "out.png"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("b.jpg is 20x10; scaled to 40x30"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("a.png"), std::string::npos) << run.err;
    const DecodedPicture decodedB = decode(folder.file("b.jpg"));
    DecodedPicture out = decode(folder.file("out.png"));
    ASSERT_EQ(out.width, 40);
    ASSERT_EQ(out.height, 30);
    EXPECT_TRUE(out.rgb == uniformRgb(40, 30, decodedB.rgb[0], decodedB.rgb[1], decodedB.rgb[2]));

    run = runTubeoff({"frame", "a.png", "b.jpg", "--progress", "0", "-o", "out.png"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(decode(folder.file("out.png")).rgb == rgbA);

    // --size scales both, whatever their proportions.
    run = runTubeoff({"frame", "c.png", "b.jpg", "--size", "32x24", "--progress", "0", "-o", "out.png"},
                     folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("c.png is 7x90; scaled to 32x24"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("b.jpg is 20x10; scaled to 32x24"), std::string::npos) << run.err;
    out = decode(folder.file("out.png"));
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 24);
    EXPECT_TRUE(out.rgb == uniformRgb(32, 24, 10, 20, 30));

    // Without pictures, the samples are drawn at the requested size: nothing to scale.
    run = runTubeoff({"frame", "--size", "17x5", "--progress", "0.9", "-o", "sample.bmp"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const BmpContents sample = readBmp(readBytes(folder.file("sample.bmp")));
    EXPECT_EQ(sample.width, 17);
    EXPECT_EQ(sample.height, 5);
}

}  // namespace
}  // namespace tubeoff::testing
