// The mix module: only mix loads FFmpeg's libraries, the program finds its module from its
// own file wherever it is installed or linked from, and a missing, foreign or broken
// module is named in a clear error.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_tool.h"

namespace tubeoff::testing {
namespace {

namespace fs = std::filesystem;

// The libraries the dynamic loader opens while the program runs, as it reports them.
std::string loadedLibraries(const std::vector<std::string>& args, const std::string& folder, int expectedExit)
{
    const RunResult run = runTubeoff(args, folder, {"LD_DEBUG=files"});
    EXPECT_EQ(run.exitCode, expectedExit) << run.err;
    // The report is the loader's: it names the C library every program opens.
    EXPECT_NE(run.err.find("file=libc.so"), std::string::npos) << run.err;
    return run.err;
}

TEST(MixModule, OnlyMixLoadsFfmpegsLibraries)
{
    ScratchFolder folder;
    const std::string frame = loadedLibraries({"frame", "--size", "16x12", "--progress", "0.3", "-o", "f.png"},
                                              folder.path(), 0);
    EXPECT_EQ(frame.find("libav"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("libsw"), std::string::npos) << frame;
    const std::string preview =
        loadedLibraries({"preview", "--size", "16x12", "--frames", "2", "--no-video", "-o", "p"}, folder.path(), 0);
    EXPECT_EQ(preview.find("libav"), std::string::npos) << preview;
    const std::string mix = loadedLibraries({"mix", "--help"}, folder.path(), 0);
    EXPECT_NE(mix.find("file=libavcodec.so"), std::string::npos) << mix;
}

// A copy of the program in bin/ of a scratch folder, and its module's place there.
struct Installed {
    ScratchFolder root;
    fs::path program = fs::path(root.path()) / "bin" / "tubeoff";
    fs::path module = (program.parent_path() / TUBEOFF_MIX_MODULE_PATH).lexically_normal();

    Installed()
    {
        fs::create_directories(program.parent_path());
        fs::copy_file(TUBEOFF_CLI_PATH, program);
        fs::create_directories(module.parent_path());
    }
};

TEST(MixModule, FoundFromTheProgramsOwnFileThroughALink)
{
    Installed installed;
    fs::copy_file(TUBEOFF_MIX_MODULE_FILE, installed.module);
    // Started through a link in another folder, from a third: the module is found beside
    // the program's file, not the link or the working folder.
    ScratchFolder elsewhere;
    const fs::path link = fs::path(elsewhere.path()) / "tubeoff";
    fs::create_symlink(installed.program, link);
    const RunResult run = runProgram(link.string(), {"mix", "--help"}, ScratchFolder().path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("tubeoff mix"), std::string::npos) << run.out;
}

TEST(MixModule, AMissingForeignOrBrokenModuleIsNamed)
{
    struct Case {
        const char* what;
        const char* moduleFrom;  // copied into the module's place; nullptr: none
        std::string message;     // what stderr says after "tubeoff: mix: "
    };
    const std::vector<Case> cases = {
        {"missing", nullptr, "this tubeoff was installed without FFmpeg's libraries (@ is missing) and cannot read"},
        {"not a shared object", "garbage", "cannot load @ ("},
        {"another plug-in", TUBEOFF_FREI0R_PLUGIN_FILE, "@ is not tubeoff's mix module"},
        {"another build", TUBEOFF_OTHER_BUILD_MODULE_FILE, "@ belongs to tubeoff 0.0.0.0 another-build, not to this"},
    };
    for (const Case& c : cases) {
        Installed installed;
        if (c.moduleFrom == nullptr) {
        } else if (std::string(c.moduleFrom) == "garbage") {
            writeBytes(installed.module.string(), {0x7f, 'E', 'L', 'F', 0, 0, 0, 0});
        } else {
            fs::copy_file(c.moduleFrom, installed.module);
        }
        std::string message = c.message;
        message.replace(message.find('@'), 1, installed.module.string());
        ScratchFolder folder;
        writeBytes(folder.file("a.mp4"), {0, 0, 0, 24});
        const std::vector<std::string> before = folder.listing();
        const RunResult run =
            runProgram(installed.program.string(), {"mix", "a.mp4", "a.mp4", "-o", "out.mp4"}, folder.path());
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(run.err.rfind("tubeoff: mix: " + message, 0), 0u) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(folder.listing(), before) << c.what;
    }
}

}  // namespace
}  // namespace tubeoff::testing
