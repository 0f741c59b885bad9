// tubeoff preview: frames in order at their progress values (rendered in parallel),
// the contact sheet, the video through ffmpeg, and removal of everything a failed run
// wrote.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <filesystem>

#include "identity_cases.h"
#include "support/picture_fixtures.h"
#include "run_tool.h"
#include "tubeoff/pictures/frame_memory.h"
#include "tubeoff/pictures/sample_pictures.h"

namespace tubeoff::testing {
namespace {

// Runs the tubeoff program's preview command in scratch folders and checks what it leaves on disk,
// how it exits and what it says. Expected frames are rendered in-process through coreFrame and
// compared with the files read back. Folder listings are compared whole, so a stray or missing
// file fails a test as surely as a wrong pixel. The failure tests put a small script in ffmpeg's
// place, take a listing before the run and require the same listing afterwards.
constexpr std::int32_t kWidth = 37;
constexpr std::int32_t kHeight = 29;

// The index is padded with zeros to four digits, so 7 with "png" gives frame-0007.png and sorted
// names stay in frame order.
std::string frameName(int index, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.%s", index, extension);
    return name;
}

// The scratch folder's listing after a preview into folder; extra holds other paths.
std::vector<std::string> expectedListing(const std::string& folder, int frames, const char* extension,
                                         std::vector<std::string> extra)
{
    // The folder itself and the .tubeoff-preview manifest count as entries, as does the contact
    // sheet added below.
    std::vector<std::string> names = {folder, folder + "/.tubeoff-preview"};
    for (int i = 0; i < frames; ++i) names.push_back(folder + "/" + frameName(i, extension));
    names.push_back(folder + "/contact-sheet.png");
    names.insert(names.end(), extra.begin(), extra.end());
    // The comparison with listing() depends on order, so callers may give extra in any order but
    // the result must be sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// The shell's own lookup exits with 0 only when it finds the command; its output is discarded to
// keep the test log quiet.
bool hasFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

TEST(Preview, BmpFramesFollowTheGridOfProgressValues)
{
    // 257 frames: frame i shows i/256, exactly a float, so the whole 1/256 grid of [0, 1].
    constexpr int kFrames = 257;
    ScratchFolder folder;
    const std::vector<std::uint8_t> a = seededFrameMemory(kWidth, kHeight, 41);
    const std::vector<std::uint8_t> b = seededFrameMemory(kWidth, kHeight, 42);
    writeBytes(folder.file("a.bmp"), bmpFile(a, kWidth, kHeight));
    writeBytes(folder.file("b.bmp"), bmpFile(b, kWidth, kHeight));

    // Three jobs render at once, so a frame stored under another frame's number would show up in
    // the comparison below.
    const RunResult run = runTubeoff({"preview", "a.bmp", "b.bmp", "--format", "bmp", "--frames", "257", "--jobs",
                                      "3", "--no-video", "-o", "out"},
                                     folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.listing(), expectedListing("out", kFrames, "bmp", {"a.bmp", "b.bmp"}));
    for (int i = 0; i < kFrames; ++i) {
        const float progress = static_cast<float>(i) / 256.0f;
        // Whole buffers are compared, padding included: a row is 37 * 3 = 111 bytes plus one of
        // padding, which coreFrame leaves zero. Comparing inside EXPECT_TRUE keeps a mismatch from
        // printing thousands of bytes.
        EXPECT_TRUE(readBmp(readBytes(folder.file("out/" + frameName(i, "bmp")))).pixels ==
                    coreFrame(a, b, kWidth, kHeight, progress))
            << "frame " << i;
    }
}

// Decodes to three channels whatever the file stores, top line first. An undecodable file gives an
// empty vector, which callers can test for.
std::vector<std::uint8_t> decodeRgb(const std::string& path, int& width, int& height)
{
    const std::vector<std::uint8_t> file = readBytes(path);
    int channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3);
    if (!pixels) return {};
    // The pixels are copied out because stb's buffer has to be released with its own call.
    std::vector<std::uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

TEST(Preview, SamplePreviewFramesAreTheCoreFramesInOrder)
{
    // Seven frames: i/6 in double, rounded to float; frame 3 is exactly 0.5.
    constexpr int kFrames = 7;
    ScratchFolder folder;
    for (const char* order : {"bottom-up", "top-down"}) {
        SCOPED_TRACE(order);
        const bool topDown = std::string(order) == "top-down";
        const RowOrder rowOrder = topDown ? RowOrder::TopDown : RowOrder::BottomUp;
        // The output folder is named after the row order, so both runs can share one scratch
        // folder without replacing each other.
        std::vector<std::string> args = {"preview", "--size", "45x31", "--frames", "7", "--jobs", "4", "--no-video",
                                         "-o", order};
        // Bottom-up is the default and has no flag here.
        if (topDown) args.push_back("--top-down");
        const RunResult run = runTubeoff(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // The samples are laid out in the row order under test before rendering, because the core
        // works on rows as they lie in memory.
        const pictures::FrameMemory a = pictures::toFrameMemory(pictures::sampleColourBars({45, 31}), rowOrder);
        const pictures::FrameMemory b = pictures::toFrameMemory(pictures::sampleLandscape({45, 31}), rowOrder);
        for (int i = 0; i < kFrames; ++i) {
            const float progress = static_cast<float>(static_cast<double>(i) / 6.0);
            // blankFrame supplies the 45x31 layout and only its bytes are replaced. Converting
            // back with the same row order gives a picture with its top line first, comparable
            // with the decoded PNG.
            pictures::FrameMemory expected = pictures::blankFrame(45, 31);
            expected.bytes = coreFrame(a.bytes, b.bytes, 45, 31, progress);
            pictures::RgbImage picture(45, 31);
            pictures::fromFrameMemory(expected, rowOrder, picture);
            int width = 0;
            int height = 0;
            const std::vector<std::uint8_t> rgb =
                decodeRgb(folder.file(std::string(order) + "/" + frameName(i, "png")), width, height);
            EXPECT_EQ(width, 45);
            EXPECT_EQ(height, 31);
            EXPECT_TRUE(rgb == picture.rgb) << "frame " << i;
        }
        int sheetWidth = 0;
        int sheetHeight = 0;
        const std::string sheet = folder.file(std::string(order) + "/contact-sheet.png");
        EXPECT_FALSE(decodeRgb(sheet, sheetWidth, sheetHeight).empty());
        // The sheet must be wider than 7 * 45 = 315 pixels.
        EXPECT_GT(sheetWidth, kFrames * 45);  // one row of seven thumbnails, each larger than a frame
    }
    EXPECT_EQ(folder.listing().size(), 2u * (kFrames + 3));  // frames, sheet, manifest, folder
}

TEST(Preview, ReplacesAnEarlierPreviewAndKeepsOtherFilesWhenForced)
{
    ScratchFolder folder;
    // Six PNG frames come first, then three BMP frames: the second listing proves that the old PNG
    // files went, including numbers the new run does not reuse.
    ASSERT_EQ(runTubeoff({"preview", "--size", "8x6", "--frames", "6", "--no-video", "-o", "out"}, folder.path())
                  .exitCode,
              0);
    writeText(folder.file("out/notes.txt"), "mine");
    const RunResult run = runTubeoff(
        {"preview", "--size", "8x6", "--frames", "3", "--format", "bmp", "--no-video", "--force", "-o", "out"},
        folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.listing(), expectedListing("out", 3, "bmp", {"out/notes.txt"}));
    EXPECT_TRUE(readBytes(folder.file("out/notes.txt")) == std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
}

TEST(Preview, WithoutFfmpegWritesNoVideoAndSaysSo)
{
    ScratchFolder folder;
    // An unusable PATH hides any installed ffmpeg. No --no-video is given, so the run wants a
    // video, yet its absence is not an error.
    const RunResult run =
        runTubeoff({"preview", "--size", "8x6", "--frames", "2", "-o", "out"}, folder.path(), {"PATH=/nonexistent"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("ffmpeg not found on PATH; no video written"), std::string::npos) << run.err;
    EXPECT_EQ(folder.listing(), expectedListing("out", 2, "png", {}));
}

TEST(Preview, VideoContainersFollowTheFileName)
{
#ifdef TUBEOFF_CLI_UNDER_QEMU
    GTEST_SKIP() << "tubeoff is built for another processor: this machine's ffmpeg is not one it would run with";
#endif
    if (!hasFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    // magic is the byte sequence expected at offset magicAt; in an MP4 file "ftyp" follows a
    // four-byte box length.
    struct Container {
        const char* name;
        std::size_t magicAt;
        std::string magic;
    };
    // The upper-case GIF extension checks that the container is chosen without regard to case.
    const Container containers[] = {
        {"preview.mp4", 4, "ftyp"}, {"clip.webm", 0, "\x1a\x45\xdf\xa3"}, {"clip.GIF", 0, "GIF89a"}};
    ScratchFolder folder;
    for (const Container& c : containers) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"preview", "--size", "33x17", "--frames", "4", "--fps", "12.5", "-o", "out"};
        // preview.mp4 is the default name and lands inside the output folder, while a --video name
        // is taken relative to the working folder. Later rounds reuse out without --force: an
        // earlier preview alone does not block a run.
        if (std::string(c.name) != "preview.mp4") args.insert(args.end(), {"--video", c.name});
        const RunResult run = runTubeoff(args, folder.path(), {"PATH=/usr/bin:/bin"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string path = std::string(c.name) == "preview.mp4" ? "out/preview.mp4" : c.name;
        const std::vector<std::uint8_t> video = readBytes(folder.file(path));
        // Guards the iterator range below: a shorter file would be read past its end.
        ASSERT_GT(video.size(), c.magicAt + c.magic.size());
        EXPECT_EQ(std::string(video.begin() + static_cast<std::ptrdiff_t>(c.magicAt),
                              video.begin() + static_cast<std::ptrdiff_t>(c.magicAt + c.magic.size())),
                  c.magic);
    }
    // The last preview wrote its video elsewhere: the first one's preview.mp4 went with it.
    EXPECT_EQ(folder.listing(), expectedListing("out", 4, "png", {"clip.GIF", "clip.webm"}));
}

// An ffmpeg that writes part of its output file (its last argument, after "file:") and
// then fails, or interrupts the tool that started it.
constexpr const char* kFailingFfmpeg = "for last; do :; done\nprintf partial > \"${last#file:}\"\nexit 3\n";
// $PPID is the process that started the script, so the tool must launch ffmpeg directly for the
// signal to reach it. The script then fails too, and the tool must still report the interruption.
constexpr const char* kInterruptingFfmpeg = "for last; do :; done\nprintf partial > \"${last#file:}\"\n"
                                            "kill -INT $PPID\nexit 1\n";

class FailedPreview : public ::testing::Test {
protected:
    // The only program on the tool's PATH is bin/ffmpeg running script.
    void useFfmpeg(const char* script)
    {
        // Call this before taking the listing to compare with, since it adds bin and the script to
        // the folder.
        std::filesystem::create_directory(folder.file("bin"));
        writeScript(folder.file("bin/ffmpeg"), script);
    }
    RunResult preview(std::vector<std::string> extra)
    {
        // Options in extra come last, so a second --frames overrides the 5 here.
        std::vector<std::string> args = {"preview", "--size", "16x12", "--frames", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        // With nothing else on PATH, the scripts have to manage with shell built-ins such as
        // printf and kill.
        return runTubeoff(args, folder.path(), {"PATH=" + folder.file("bin")});
    }
    ScratchFolder folder;
};

TEST_F(FailedPreview, FfmpegFailureRemovesEverythingTheRunWrote)
{
    useFfmpeg(kFailingFfmpeg);
    const std::vector<std::string> before = folder.listing();
    // Two nested folders are missing beforehand, so cleanup has to remove new as well as new/out.
    // The tool exits with its own 2, not ffmpeg's 3.
    const RunResult run = preview({"-o", "new/out"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("ffmpeg failed (exit status 3); no video written"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.listing(), before);  // not even the folders it created
}

TEST_F(FailedPreview, FfmpegFailureKeepsAnEarlierPreview)
{
    useFfmpeg(kFailingFfmpeg);
    // --no-video keeps the failing ffmpeg out of this first run, which must succeed.
    ASSERT_EQ(preview({"--no-video", "--frames", "3", "-o", "out"}).exitCode, 0);
    const std::vector<std::string> before = folder.listing();
    // Frame 1 shows 1/2 in a three-frame preview but 1/4 in a five-frame one, so its bytes reveal
    // whether the failed run overwrote it.
    const std::vector<std::uint8_t> earlierFrame = readBytes(folder.file("out/frame-0001.png"));

    const RunResult run = preview({"--video", "elsewhere.gif", "-o", "out"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(folder.listing(), before);
    EXPECT_TRUE(readBytes(folder.file("out/frame-0001.png")) == earlierFrame);
}

TEST_F(FailedPreview, InterruptRemovesEverythingAndExitsWith130)
{
    useFfmpeg(kInterruptingFfmpeg);
    const std::vector<std::string> before = folder.listing();
    const RunResult run = preview({"--video", "v.webm", "-o", "out"});
    // 130 is the shell convention for a program ended by SIGINT: 128 + 2.
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(folder.listing(), before);
}

}  // namespace
}  // namespace tubeoff::testing
