// Builds for other processors must produce the very bytes the native core produces, for
// every sweep geometry and progress value, with each renderer against both native
// renderers: the 32-bit Windows module, loaded under wine by the test host (also with
// TUBEOFF_RENDERER=reference), and the 64-bit ARM core, run under qemu. A build with x87
// arithmetic or fused multiply-adds fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tubeoff/float_bits.h"
#include "tubeoff/timeline.h"
#include "support/digest.h"
#include "support/frame_set.h"
#include "core_sweep.h"
#include "wine_run.h"

namespace tubeoff::cross {
namespace {

using testing::FrameSet;

// Filled in by main from the command line before the tests run; the fixtures and tests only read
// it.
WineSetup setup;
std::filesystem::path scratch;

// The core sweep program of the aarch64 build and how this machine runs it.
struct EmulatedSweep {
    std::string program;   // core_sweep of the aarch64 tree
    std::string emulator;  // qemu-aarch64
    std::string runtimeRoot;  // where the emulator finds the ARM loader, C and C++ runtime
};
EmulatedSweep aarch64;

// The sweep runs once, on the first call, and the stored lines serve every later comparison in
// this process. The reference returned stays valid until the program ends.
const std::vector<std::string>& nativeFast()
{
    static const std::vector<std::string> lines = testing::coreSweepLines(Renderer::Fast);
    return lines;
}

// Kept separately from the fast lines, so that another build is measured against each native
// renderer and a failure tells which of them it departs from.
const std::vector<std::string>& nativeReference()
{
    static const std::vector<std::string> lines = testing::coreSweepLines(Renderer::Reference);
    return lines;
}

// Empty when the two line lists agree; otherwise how many lines differ and the first few,
// the other build's lines labelled `other`.
std::string mismatches(const std::vector<std::string>& native, const std::vector<std::string>& module,
                       const char* other = "module")
{
    std::size_t differing = 0;
    std::string shown;
    const std::size_t n = std::max(native.size(), module.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string a = i < native.size() ? native[i] : "<none>";
        const std::string b = i < module.size() ? module[i] : "<none>";
        if (a == b) continue;
        // The count goes on through the whole list while only the first eight differing pairs are
        // added to the text, which keeps a broad mismatch readable.
        if (++differing <= 8) shown += "\n  native: " + a + "\n  " + other + ": " + b;
    }
    if (differing == 0) return {};
    return std::to_string(differing) + " of " + std::to_string(native.size()) + " lines differ" + shown;
}

// Checks for the host program before each test. A failed assertion in SetUp makes GoogleTest skip
// the test body, so an absent build gives the message below and not a failed wine run.
class ModuleUnderWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(setup.host))
            << "the Windows test host " << setup.host << " is missing: build the win32 preset first "
            << "(cmake --preset win32 && cmake --build --preset win32), or point the cache variable "
            << "TUBEOFF_WIN32_DIR at a win32 build tree";
    }
};

// One run of the module is held against both native line lists. No renderer is named here, and
// runHost removes any inherited TUBEOFF_RENDERER, so the module uses its own default.
TEST_F(ModuleUnderWine, SweepMatchesBothNativeRenderers)
{
    const CapturedRun module = runHost(setup, {"sweep"});
    // Checked before the lines are compared, because a run that stopped early would otherwise show
    // up as a long list of mismatches.
    ASSERT_EQ(module.exitCode, 0) << "stand_in_host.exe sweep failed under wine";
    const std::string againstFast = mismatches(nativeFast(), module.lines);
    const std::string againstReference = mismatches(nativeReference(), module.lines);
    EXPECT_TRUE(againstFast.empty()) << "module against the native fast renderer: " << againstFast;
    EXPECT_TRUE(againstReference.empty()) << "module against the native reference renderer: " << againstReference;
}

// The same sweep with the renderer chosen through the environment. The assignment reaches the host
// because `env` applies removals first and assignments afterwards.
TEST_F(ModuleUnderWine, ReferenceRendererSweepMatchesNative)
{
    const CapturedRun module = runHost(setup, {"sweep"}, {"TUBEOFF_RENDERER=reference"});
    ASSERT_EQ(module.exitCode, 0) << "stand_in_host.exe sweep failed under wine";
    const std::string againstReference = mismatches(nativeReference(), module.lines);
    const std::string againstFast = mismatches(nativeFast(), module.lines);
    EXPECT_TRUE(againstReference.empty()) << "module's reference renderer against the native reference renderer: "
                                          << againstReference;
    EXPECT_TRUE(againstFast.empty()) << "module's reference renderer against the native fast renderer: " << againstFast;
}

// Needs both the ARM program and the emulator to exist, each checked with its own message, before
// a test body starts.
class CoreUnderQemu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(aarch64.program))
            << "the 64-bit ARM sweep program " << aarch64.program << " is missing: build the aarch64 preset first "
            << "(cmake --preset aarch64 && cmake --build --preset aarch64), or point the cache variable "
            << "TUBEOFF_AARCH64_DIR at an aarch64 build tree";
        ASSERT_TRUE(std::filesystem::exists(aarch64.emulator)) << "qemu-aarch64 is not installed (Debian package qemu-user)";
    }

    static CapturedRun sweep(const char* renderer)
    {
        // With -L, qemu looks up the program's ELF loader and shared libraries below runtimeRoot,
        // since those of this machine are for another processor. The renderer name is the sweep
        // program's only argument.
        return runCaptured({aarch64.emulator, "-L", aarch64.runtimeRoot, aarch64.program, renderer});
    }
};

TEST_F(CoreUnderQemu, SweepOfEachRendererMatchesBothNativeRenderers)
{
    // Two emulated runs, each compared with both native lists, give four comparisons. The trace
    // adds the ARM renderer's name to any failure, as the messages themselves name only the native
    // side.
    for (const char* renderer : {"fast", "reference"}) {
        SCOPED_TRACE(std::string("aarch64 renderer ") + renderer);
        const CapturedRun arm = sweep(renderer);
        ASSERT_EQ(arm.exitCode, 0) << "core_sweep " << renderer << " failed under qemu";
        const std::string againstFast = mismatches(nativeFast(), arm.lines, "aarch64");
        const std::string againstReference = mismatches(nativeReference(), arm.lines, "aarch64");
        EXPECT_TRUE(againstFast.empty()) << "aarch64 against the native fast renderer: " << againstFast;
        EXPECT_TRUE(againstReference.empty()) << "aarch64 against the native reference renderer: " << againstReference;
    }
}

// Replaces any earlier content of the file. Binary mode writes the bytes unchanged.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size, as the render test does before comparing contents.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The render command as another tool drives it: raw frames in, raw frame out, Unix paths.
TEST_F(ModuleUnderWine, RenderCommandMatchesNative)
{
    // A width whose rows need padding makes the test cover the row stride as well: a host that
    // took rows as tightly packed would shift every line after the first.
    constexpr std::int32_t kWidth = 37;  // rows of 111 bytes padded to 112
    constexpr std::int32_t kHeight = 29;
    const float progress = 0.17f;
    FrameSet frames(kWidth, kHeight, 0xC0FFEE);
    std::filesystem::create_directories(scratch);
    writeFile(scratch / "a.raw", frames.sourceA());
    writeFile(scratch / "b.raw", frames.sourceB());
    // An output left by an earlier run could otherwise pass for the result of this one.
    std::filesystem::remove(scratch / "out.raw");

    // Progress travels as the float's bit pattern, so the host renders with exactly the value used
    // natively below, with no decimal conversion that might round differently.
    const CapturedRun run = runHost(setup, {"render", std::to_string(kWidth), std::to_string(kHeight),
                                            (scratch / "a.raw").string(), (scratch / "b.raw").string(), bitsHex(progress),
                                           (scratch / "out.raw").string()});
    ASSERT_EQ(run.exitCode, 0);

    // The host's output frame starts as zeros; the whole frame is the rectangle.
    std::fill(frames.output().begin(), frames.output().end(), 0);
    // Renders the expected frame in this process from the same two sources that were written to
    // the scratch files.
    renderFrame(frames.workArea({0, 0, kWidth, kHeight}), progress, Renderer::Reference);
    const std::vector<std::uint8_t> got = readFile(scratch / "out.raw");
    // Also catches an output file that was never written, which reads back as zero bytes.
    ASSERT_EQ(got.size(), frames.output().size());
    EXPECT_TRUE(got == frames.output()) << "render output differs from the native reference";
    // Equality alone would hold if both sides merely copied one clip; at this progress the frame
    // has to differ from each of them.
    EXPECT_TRUE(got != frames.sourceA() && got != frames.sourceB()) << "the frame is neither clip";

    // A source of the wrong size is refused before anything is rendered.
    writeFile(scratch / "short.raw", std::vector<std::uint8_t>(frames.sourceA().size() - 1, 7));
    // The first source is one byte short while the second is still the valid file, so the size of
    // the first is the only thing wrong with this call.
    const CapturedRun refused = runHost(setup, {"render", std::to_string(kWidth), std::to_string(kHeight),
                                               (scratch / "short.raw").string(), (scratch / "b.raw").string(),
                                               bitsHex(progress), (scratch / "refused.raw").string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(scratch / "refused.raw"));
}

}  // namespace
}  // namespace tubeoff::cross

// GoogleTest takes its own flags out of argv first, so the loop sees only this program's options.
// They may come in any order, and a repeated one keeps its last value.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    using tubeoff::cross::aarch64;
    using tubeoff::cross::setup;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Cuts the key off the front: "--wine=" has seven characters, so "--wine=/opt/wine" yields
        // "/opt/wine". As the keys include the equals sign, "--wine=" cannot match
        // "--wineprefix=".
        auto value = [&](const char* key) { return arg.substr(std::strlen(key)); };
        if (arg.rfind("--host=", 0) == 0) setup.host = value("--host=");
        else if (arg.rfind("--wineprefix=", 0) == 0) setup.prefix = value("--wineprefix=");
        else if (arg.rfind("--wine=", 0) == 0) setup.wine = value("--wine=");
        else if (arg.rfind("--scratch=", 0) == 0) tubeoff::cross::scratch = value("--scratch=");
        else if (arg.rfind("--aarch64-sweep=", 0) == 0) aarch64.program = value("--aarch64-sweep=");
        else if (arg.rfind("--qemu=", 0) == 0) aarch64.emulator = value("--qemu=");
        else if (arg.rfind("--aarch64-root=", 0) == 0) aarch64.runtimeRoot = value("--aarch64-root=");
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // All seven options are required, and one given with nothing after the equals sign counts as
    // missing. This comes before RUN_ALL_TESTS, so even listing or filtering tests needs the full
    // set.
    if (setup.host.empty() || setup.prefix.empty() || setup.wine.empty() || tubeoff::cross::scratch.empty() ||
        aarch64.program.empty() || aarch64.emulator.empty() || aarch64.runtimeRoot.empty()) {
        std::fprintf(stderr,
                     "usage: cross_identity_test --host=EXE --wineprefix=DIR --wine=WINE --scratch=DIR\n"
                     "                           --aarch64-sweep=PROGRAM --qemu=QEMU --aarch64-root=DIR\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
