// Bad input to the tubeoff program: a message naming the file or option and the fault,
// exit code 2, and nothing left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/picture_fixtures.h"
#include "run_tool.h"
#include "tubeoff/version.h"

namespace tubeoff::testing {
namespace {

// One row of the table below. The test lets prepare fill a fresh scratch folder, runs args in it
// with env, and looks for messageParts in what comes back. It is an aggregate, and the rows give
// their values by position, so a field added anywhere but at the end shifts every row.
struct BadInputCase {
    const char* name;
    std::function<void(const ScratchFolder&)> prepare;  // writes the files the case needs
    std::vector<std::string> args;
    // Matched as plain substrings, in any order, so a row pins the name and the fault without
    // fixing the whole sentence.
    std::vector<std::string> messageParts;  // each must appear in stderr
    // Used by rows that give no fifth value. The two video rows replace it, because for them the
    // outcome depends on which ffmpeg can be found.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
};

// Writes a valid 12x8 PNG under whatever name is given. With a good A, the fault in the
// two-picture row can only be B's; under the name "taken" the same file is simply something that
// is not a folder.
void goodPicture(const ScratchFolder& f, const std::string& name)
{
    writeBytes(f.file(name), pngFile(seededRgb(12, 8, 1), 12, 8));
}

// For rows whose fault lies in the arguments or the environment: the folder stays empty, so
// anything the run creates shows up in the listing.
void nothing(const ScratchFolder&) {}

// An ffmpeg on PATH=bin that must never get to run.
void fakeFfmpeg(const ScratchFolder& f)
{
    ::mkdir(f.file("bin").c_str(), 0777);
    // The script succeeds silently and writes no file, so the "cannot write" message that its row
    // expects has to come from tubeoff itself. The row's PATH=bin is relative and is found from
    // the folder the program runs in.
    writeScript(f.file("bin/ffmpeg"), "exit 0\n");
}

// Builds the rows once. They outlive this function, since gtest keeps them as parameters and calls
// prepare much later, so the lambdas capture the encoded pictures by value; a reference would
// dangle.
std::vector<BadInputCase> badInputCases()
{
    const std::vector<std::uint8_t> png = pngFile(seededRgb(40, 30, 2), 40, 30);
    const std::vector<std::uint8_t> jpeg = jpegFile(seededRgb(40, 30, 3), 40, 30);
    // Rows of 40 pixels take 120 bytes, a multiple of 4, so there is no padding and cutting one
    // byte off the end already loses pixel data. The BMP headers are 14 + 40 = 54 bytes, so the
    // cut at 30 lands inside them.
    const std::vector<std::uint8_t> bmp = bmpFile(seededFrameMemory(40, 30, 4), 40, 30);
    // The rows from "one frame" to "flag with a value" name no picture, which both commands
    // accept, so a picture cannot be what is reported. 16385x2 is one above the accepted side of
    // 16384 while its area is tiny, which pins the limit per side. The /proc rows work even for
    // root, as nobody can create files there: without --force the run stops at the foreign files,
    // with it the run gets as far as writing.
    return {
        {"missing file", nothing, {"frame", "nowhere.png", "--progress", "0.1", "-o", "out.png"},
         {"nowhere.png", "cannot open", "No such file"}},
        {"folder as picture", [](const ScratchFolder& f) { ::mkdir(f.file("pics").c_str(), 0777); },
         {"preview", "pics", "-o", "out"}, {"pics", "cannot read"}},
        {"not a picture", [](const ScratchFolder& f) { writeBytes(f.file("notes.txt"), {'h', 'e', 'l', 'l', 'o'}); },
         {"preview", "notes.txt", "-o", "out"}, {"notes.txt", "not a PNG, JPEG or BMP picture"}},
        {"empty file", [](const ScratchFolder& f) { writeBytes(f.file("empty.png"), {}); },
         {"frame", "empty.png", "--progress", "0", "-o", "out.png"}, {"empty.png", "empty file"}},
        {"truncated PNG", [png](const ScratchFolder& f) { writeBytes(f.file("cut.png"), cut(png, png.size() / 2)); },
         {"frame", "cut.png", "--progress", "0", "-o", "out.png"}, {"cut.png", "truncated or corrupt PNG"}},
        {"truncated JPEG",
         [jpeg](const ScratchFolder& f) { writeBytes(f.file("cut.jpg"), cut(jpeg, jpeg.size() - 40)); },
         {"preview", "cut.jpg", "-o", "out"}, {"cut.jpg", "truncated JPEG file"}},
        {"truncated BMP", [bmp](const ScratchFolder& f) { writeBytes(f.file("cut.bmp"), cut(bmp, bmp.size() - 1)); },
         {"frame", "cut.bmp", "--progress", "0", "-o", "out.png"}, {"cut.bmp", "truncated BMP"}},
        {"BMP header cut short", [bmp](const ScratchFolder& f) { writeBytes(f.file("cut.bmp"), cut(bmp, 30)); },
         {"frame", "cut.bmp", "--progress", "0", "-o", "out.png"}, {"cut.bmp", "truncated BMP"}},
        {"bad B after good A",
         [](const ScratchFolder& f) {
             // A has to be valid: a bad A could be reported first, and the row would no longer
             // show that B is checked and named.
             goodPicture(f, "a.png");
             writeBytes(f.file("b.png"), {'x'});
         },
         {"preview", "a.png", "b.png", "-o", "out"}, {"b.png", "not a PNG, JPEG or BMP"}},
        {"zero-width PNG", [](const ScratchFolder& f) { writeBytes(f.file("zero.png"), pngHeaderOnly(0, 16)); },
         {"frame", "zero.png", "--progress", "0", "-o", "out.png"}, {"zero.png", "zero-size picture"}},
        {"zero-height BMP", [](const ScratchFolder& f) { writeBytes(f.file("zero.bmp"), bmpFile({}, 16, 0)); },
         {"preview", "zero.bmp", "-o", "out"}, {"zero.bmp", "zero-size picture"}},
        {"unknown option", nothing, {"preview", "--colour", "red"}, {"--colour", "unknown option"}},
        {"option of the other command", nothing, {"frame", "--frames", "9", "--progress", "0", "-o", "x.png"},
         {"--frames", "does not apply"}},
        {"unknown command", nothing, {"render"}, {"render", "unknown command"}},
        {"no command", nothing, {}, {"no command"}},
        {"option value missing", nothing, {"preview", "--frames"}, {"--frames", "needs a value"}},
        {"too many pictures", nothing, {"preview", "a.png", "b.png", "c.png"}, {"c.png", "at most two"}},
        {"malformed progress", nothing, {"frame", "--progress", "0.5x", "-o", "out.png"}, {"--progress", "'0.5x'"}},
        {"progress with a space", nothing, {"frame", "--progress", " 0.5", "-o", "out.png"}, {"--progress"}},
        {"empty progress", nothing, {"frame", "--progress=", "-o", "out.png"}, {"--progress", "not a number"}},
        {"progress missing", nothing, {"frame", "-o", "out.png"}, {"--progress", "required"}},
        {"output missing", nothing, {"frame", "--progress", "0.5"}, {"-o", "required"}},
        {"one frame", nothing, {"preview", "--frames", "1", "-o", "out"}, {"--frames", "'1'", "2 to 1000"}},
        {"frames not a number", nothing, {"preview", "--frames=ten", "-o", "out"}, {"--frames", "'ten'"}},
        {"negative jobs", nothing, {"preview", "--jobs", "-2", "-o", "out"}, {"--jobs", "'-2'"}},
        {"zero jobs", nothing, {"preview", "--jobs", "0", "-o", "out"}, {"--jobs", "'0'"}},
        {"size without height", nothing, {"preview", "--size", "640", "-o", "out"}, {"--size", "'640'"}},
        {"size of zero", nothing, {"preview", "--size", "0x480", "-o", "out"}, {"--size", "'0x480'"}},
        {"size too large", nothing, {"preview", "--size", "16385x2", "-o", "out"}, {"--size", "'16385x2'"}},
        {"fps of zero", nothing, {"preview", "--fps", "0", "-o", "out"}, {"--fps", "'0'"}},
        {"fps malformed", nothing, {"preview", "--fps", "25fps", "-o", "out"}, {"--fps", "'25fps'"}},
        {"video container", nothing, {"preview", "--video", "clip.avi", "-o", "out"}, {"--video", "clip.avi"}},
        {"unknown format", nothing, {"frame", "--format", "tiff", "--progress", "0", "-o", "x"},
         {"--format", "'tiff'"}},
        {"flag with a value", nothing, {"preview", "--top-down=yes"}, {"--top-down", "takes no value"}},
        {"output folder is a file", [](const ScratchFolder& f) { goodPicture(f, "taken"); },
         {"preview", "-o", "taken"}, {"taken", "not a folder"}},
        {"output folder under a file", [](const ScratchFolder& f) { goodPicture(f, "taken"); },
         {"preview", "-o", "taken/sub/dir"}, {"taken/sub", "cannot create"}},
        {"output file in a missing folder", nothing, {"frame", "--progress", "1", "-o", "no/such/out.png"},
         {"no/such/out.png", "cannot write"}},
        {"output folder of the system", nothing, {"preview", "--size", "8x6", "-o", "/proc"},
         {"-o /proc", "holds files tubeoff did not write", "--force"}},
        {"output folder not writable", nothing, {"preview", "--size", "8x6", "--force", "-o", "/proc"},
         {"-o /proc", "cannot write to the output folder"}},
        {"output file not writable", nothing, {"frame", "--progress", "0", "-o", "/proc/tubeoff-frame.png"},
         {"/proc/tubeoff-frame.png", "cannot write"}},
        {"video in a missing folder", fakeFfmpeg,
         {"preview", "--size", "8x6", "--frames", "2", "--video", "no/such/v.gif", "-o", "out"},
         {"no/such/v.gif", "cannot write"}, {"PATH=bin"}},
        {"video without ffmpeg", nothing, {"preview", "--size", "8x6", "--video", "v.gif", "-o", "out"},
         {"--video v.gif", "ffmpeg not found"}, {"PATH=/nonexistent"}},
    };
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BadInputCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

// Holds no state: the scratch folder is a local of the test body, so one case's files cannot reach
// the next.
class BadInput : public ::testing::TestWithParam<BadInputCase> {};

// Uses EXPECT throughout, so one run of a case shows every way in which it differs, each with the
// program's own error text.
TEST_P(BadInput, ReportsTheFaultAndLeavesNothingBehind)
{
    const BadInputCase& c = GetParam();
    ScratchFolder folder;
    c.prepare(folder);
    // Taken after prepare, so the case's own files count as present and only what the run adds or
    // removes makes a difference.
    const std::vector<std::string> before = folder.listing();

    const RunResult run = runTubeoff(c.args, folder.path(), c.env);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    for (const std::string& part : c.messageParts) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check: nothing may be printed before the program's name.
    EXPECT_EQ(run.err.rfind("tubeoff: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.listing(), before);
}

// The last argument turns a row's name into a test name. gtest accepts only letters, digits and
// underscores there and wants each name once, so two rows whose names differ only in punctuation
// would clash. "zero-width PNG" becomes zero_width_PNG.
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(badInputCases()),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(ProgramInfo, HelpAndVersionGoToStdoutWithExitCode0)
{
    ScratchFolder folder;
    // The first element spells out its type because the list's element type is deduced from it;
    // the bare braces after it then convert to the same type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"help"}, {"preview", "--help"}, {"frame", "-h"}}) {
        const RunResult help = runTubeoff(args, folder.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("tubeoff preview [A] [B]"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--top-down"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    const RunResult version = runTubeoff({"--version"}, folder.path());
    EXPECT_EQ(version.exitCode, 0);
    // The literals and the macro join into one string at compile time, so both lines must carry
    // the version of the header this test was built with. The closing newline keeps 1.2 from
    // matching 1.20.
    EXPECT_NE(version.out.find("tubeoff " TUBEOFF_VERSION_STRING "\nmodule version " TUBEOFF_VERSION_STRING "\n"),
              std::string::npos)
        << version.out;
    // Only the start of the build line is pinned; the text after it is left open.
    EXPECT_NE(version.out.find("\nbuild "), std::string::npos) << version.out;
    EXPECT_TRUE(folder.listing().empty());
}

// Permissions do not stop root, so these run only for other users.
TEST(BadInputPermissions, UnreadablePictureAndReadOnlyFolder)
{
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, file permissions are not enforced";
    ScratchFolder folder;
    goodPicture(folder, "secret.png");
    ::chmod(folder.file("secret.png").c_str(), 0);
    ::mkdir(folder.file("locked").c_str(), 0555);
    // The listing still works with these modes: naming secret.png needs rights on its folder, not
    // on the file, and 0555 lets the locked folder be read and entered.
    const std::vector<std::string> before = folder.listing();

    const RunResult unreadable = runTubeoff({"preview", "secret.png", "-o", "out"}, folder.path());
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_NE(unreadable.err.find("secret.png: cannot open: Permission denied"), std::string::npos) << unreadable.err;

    // The folder is empty, so there are no foreign files to object to and the write itself is what
    // fails, without the --force that the /proc row needs.
    const RunResult unwritable = runTubeoff({"preview", "--size", "8x6", "-o", "locked"}, folder.path());
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("-o locked: cannot write to the output folder"), std::string::npos)
        << unwritable.err;

    // A single frame names its output file in the message, where the preview above names its
    // output folder.
    const RunResult frame = runTubeoff({"frame", "--size", "8x6", "--progress", "0", "-o", "locked/f.png"},
                                       folder.path());
    EXPECT_EQ(frame.exitCode, 2);
    EXPECT_NE(frame.err.find("locked/f.png: cannot write"), std::string::npos) << frame.err;
    EXPECT_EQ(folder.listing(), before);
}

}  // namespace
}  // namespace tubeoff::testing
