// A tubeoff built without FFmpeg's libraries: the mix command says it cannot mix, exits
// with 2 and writes nothing.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace tubeoff::testing {
namespace {

TEST(MixUnavailable, SaysSoExitsWith2AndWritesNothing)
{
    ScratchFolder folder;
    writeBytes(folder.file("a.mp4"), {0, 0, 0, 24});
    writeBytes(folder.file("b.mp4"), {0, 0, 0, 24});
    const std::vector<std::string> before = folder.listing();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"mix", "a.mp4", "b.mp4", "-o", "out.mp4"},
                                                 {"mix", "--help"}}) {
        const RunResult run = runTubeoff(args, folder.path());
        EXPECT_EQ(run.exitCode, 2) << args[1];
        EXPECT_EQ(run.err.rfind("tubeoff: mix: this tubeoff was built without FFmpeg's libraries", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.listing(), before);
    }
}

}  // namespace
}  // namespace tubeoff::testing
