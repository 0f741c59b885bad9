// tubeoff frame against the Windows module: for every segment, the program's BMP
// output holds the same pixel bytes as the real DLL renders under wine, loaded by the
// test host from the win32 build, on the same frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "identity_cases.h"
#include "support/picture_fixtures.h"
#include "run_tool.h"
#include "tubeoff/float_bits.h"
#include "tubeoff/progress_text.h"

#ifndef TUBEOFF_WIN32_DIR
#error "TUBEOFF_WIN32_DIR must name the win32 build folder"
#endif

namespace tubeoff::testing {
namespace {

constexpr std::int32_t kWidth = 37;  // odd: every row has a byte of padding
constexpr std::int32_t kHeight = 29;

class ModuleIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(host)) {
            FAIL() << "the Windows test host " << host << " is missing: build the win32 preset first "
                   << "(scripts/test.sh builds every preset before testing), or point the CMake cache "
                   << "variable TUBEOFF_WIN32_DIR at a win32 build";
        }
        if (std::system("command -v wine >/dev/null 2>&1") != 0) FAIL() << "wine is not installed";
        writeBytes(folder.file("a.bmp"), bmpFile(a, kWidth, kHeight));
        writeBytes(folder.file("b.bmp"), bmpFile(b, kWidth, kHeight));
        writeBytes(folder.file("a.raw"), a);
        writeBytes(folder.file("b.raw"), b);
    }

    // The module's output frame for progress, or empty after reporting a failure.
    std::vector<std::uint8_t> moduleFrame(float progress)
    {
        const RunResult run = runProgram(
            "/usr/bin/env",
            {"WINEDEBUG=-all", "WINEPREFIX=" + win32Dir + "/wineprefix", TUBEOFF_WINE_RUN, host, "render",
             std::to_string(kWidth), std::to_string(kHeight), "a.raw", "b.raw", bitsHex(progress), "out.raw"},
            folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (run.exitCode != 0) return {};
        return readBytes(folder.file("out.raw"));
    }

    std::vector<std::uint8_t> programFrame(const std::string& progressText)
    {
        const RunResult run = runTubeoff(
            {"frame", "a.bmp", "b.bmp", "--progress", progressText, "--format", "bmp", "-o", "out.bmp"}, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (run.exitCode != 0) return {};
        return readBmp(readBytes(folder.file("out.bmp"))).pixels;
    }

    const std::string win32Dir = TUBEOFF_WIN32_DIR;
    const std::string host = win32Dir + "/stand_in_host.exe";
    ScratchFolder folder;
    const std::vector<std::uint8_t> a = seededFrameMemory(kWidth, kHeight, 51);
    const std::vector<std::uint8_t> b = seededFrameMemory(kWidth, kHeight, 52);
};

TEST_F(ModuleIdentity, ProgramAndModuleRenderTheSameBytesForEverySegment)
{
    for (const ProgressCase& c : identityProgressCases()) {
        SCOPED_TRACE(c.text + " is " + describeProgress(c.value));
        const std::vector<std::uint8_t> program = programFrame(c.text);
        const std::vector<std::uint8_t> module = moduleFrame(c.value);
        ASSERT_EQ(program.size(), a.size());
        ASSERT_EQ(module.size(), a.size());
        // The module writes only the working rectangle, so row padding is not compared.
        EXPECT_TRUE(samePixels(program, module, kWidth));
        EXPECT_TRUE(samePixels(module, coreFrame(a, b, kWidth, kHeight, c.value), kWidth));
    }
}

}  // namespace
}  // namespace tubeoff::testing
