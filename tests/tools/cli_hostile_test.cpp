// The tubeoff program against hostile files and paths: outputs that are links, devices,
// FIFOs or standard output; crafted pictures and endless inputs refused before they cost
// memory; stops in every phase; memory that bounds the jobs; preview folders that are
// tubeoff's own; long names and leftovers of killed runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/picture_fixtures.h"
#include "run_tool.h"
#include "files/temporary_names.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ itself when the address sanitizer is on. Clang is asked through
// __has_feature, in a nested #if, because a compiler without that feature test could not even
// parse the call in a joint condition.
#define TUBEOFF_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUBEOFF_TEST_UNDER_ASAN 1
#endif
#endif

namespace tubeoff::testing {
namespace {

namespace fs = std::filesystem;

#ifdef TUBEOFF_TEST_UNDER_ASAN
// Constants rather than #ifdefs in the tests, so both branches are compiled in every build and
// cannot rot unnoticed.
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#ifdef TUBEOFF_CLI_UNDER_QEMU
// Nothing in this file defines the macro; it has to be set for a build whose program runs under
// the emulator.
constexpr bool kUnderEmulator = true;
#else
constexpr bool kUnderEmulator = false;
#endif

const std::vector<std::uint8_t> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The size test must come first, since std::equal reads eight bytes without knowing where the
// vector ends. It also wants more than eight, so an empty file or a bare signature is no picture.
// Nothing after the signature is checked.
bool isPng(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() > kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// No picture is named, so the program draws its samples at 8x6 and the run stays short. No format
// is given either, so names without a known extension, such as "pipe" or "-", get PNG.
std::vector<std::string> frameArgs(const std::string& out)
{
    return {"frame", "--size", "8x6", "--progress", "0.3", "-o", out};
}

// ---- Output paths by kind -------------------------------------------------------------

TEST(OutputPaths, SymbolicLinksAreFollowedAndStayLinks)
{
    ScratchFolder folder;
    fs::create_directory(folder.file("real"));
    // A relative target is resolved from the link's own folder, here to real/picture.png. Creating
    // a link does not need its target to exist.
    fs::create_symlink("real/picture.png", folder.file("link.png"));     // target not there yet
    fs::create_symlink("link.png", folder.file("link-to-link.png"));  // a chain
    // The order gives two situations: the first run has to create the target, the second finds the
    // picture there and replaces it through two links.
    for (const char* out : {"link.png", "link-to-link.png"}) {
        SCOPED_TRACE(out);
        const RunResult run = runTubeoff(frameArgs(out), folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(folder.file("link.png")));
        EXPECT_TRUE(fs::is_symlink(folder.file("link-to-link.png")));
        EXPECT_TRUE(isPng(readBytes(folder.file("real/picture.png"))));
    }
    // The full listing also shows that no temporary file stayed behind, beside the links or in the
    // target's folder. It is in sorted order, where '-' comes before '.'.
    EXPECT_EQ(folder.listing(), (std::vector<std::string>{"link-to-link.png", "link.png", "real", "real/picture.png"}));
}

// Renaming a finished temporary file over the output, as suits ordinary files, would turn a device
// into a regular file. Every check here is that the kind of file survives.
TEST(OutputPaths, DevicesAreWrittenAsStreamsNeverReplaced)
{
    ScratchFolder folder;
    fs::create_symlink("/dev/null", folder.file("null-link"));
    // The link is tested for every user. The node, numbered 1, 3 like the null device on Linux,
    // joins only if mknod succeeds, which it may not do even for root, for example in a container.
    std::vector<std::string> outs = {"null-link"};
    // A device node of one's own needs root, as CI runs.
    if (::geteuid() == 0 && ::mknod(folder.file("null-node").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        outs.push_back("null-node");
    }
    const std::vector<std::string> before = folder.listing();
    for (const std::string& out : outs) {
        SCOPED_TRACE(out);
        const RunResult run = runTubeoff(frameArgs(out), folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // This looks through links, so the same check serves the link and the node.
        EXPECT_TRUE(fs::is_character_file(folder.file(out)));
    }
    EXPECT_TRUE(fs::is_symlink(folder.file("null-link")));
    // Had the program followed the link and replaced its target, a run as root would have turned
    // the system's null device into a file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(folder.listing(), before);
}

TEST(OutputPaths, FifoReceivesTheWholePicture)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    // The reading end is open before the program starts, so its open does not wait.
    const int reader = ::open(folder.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Nobody reads until the program has ended, so the whole picture must fit into the pipe's
    // buffer. 8x6 pixels are 144 bytes before compression, far below the 64 KB that Linux gives a
    // pipe by default.
    const RunResult run = runTubeoff(frameArgs("pipe"), folder.path());
    std::vector<std::uint8_t> bytes(1 << 16);
    // The writer has finished, so one read gets all there is. If nothing was written, the
    // non-blocking read returns 0 and the test fails instead of hanging.
    const ssize_t got = ::read(reader, bytes.data(), bytes.size());
    ::close(reader);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GT(got, 0);
    bytes.resize(static_cast<std::size_t>(got));
    EXPECT_TRUE(isPng(bytes));
    EXPECT_TRUE(fs::is_fifo(folder.file("pipe")));
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"pipe"});
}

TEST(OutputPaths, DashWritesThePictureToStandardOutput)
{
    ScratchFolder folder;
    const RunResult run = runTubeoff(frameArgs("-"), folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The picture must start at the first byte of standard output, so any text printed there
    // before it would fail this. The note about the frame goes to standard error instead.
    EXPECT_TRUE(isPng(std::vector<std::uint8_t>(run.out.begin(), run.out.end())));
    EXPECT_NE(run.err.find("wrote the frame to standard output (8x6"), std::string::npos) << run.err;
    EXPECT_TRUE(folder.listing().empty());
}

// 0640 differs from the 0644 that a new file gets under the usual umask of 022, so a replacement
// that did not take over the old mode would show.
TEST(OutputPaths, ReplacedFileKeepsItsPermissions)
{
    ScratchFolder folder;
    writeText(folder.file("out.png"), "old");
    ::chmod(folder.file("out.png").c_str(), 0640);
    ASSERT_EQ(runTubeoff(frameArgs("out.png"), folder.path()).exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat(folder.file("out.png").c_str(), &info), 0);
    // st_mode also carries the file type; the mask leaves the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(isPng(readBytes(folder.file("out.png"))));
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"out.png"});
}

// A temporary name made by adding to the output's name would pass the limit of 255 bytes here, so
// these runs succeed only if temporary names are formed independently of it. The frame tests this
// for a file, the preview for a folder.
TEST(OutputPaths, NamesOfTheLongestValidLengthWork)
{
    ScratchFolder folder;
    const std::string file = std::string(251, 'f') + ".png";  // 255 bytes
    const std::string dir(255, 'd');
    const RunResult frame = runTubeoff(frameArgs(file), folder.path());
    EXPECT_EQ(frame.exitCode, 0) << frame.err;
    const RunResult preview =
        runTubeoff({"preview", "--size", "8x6", "--frames", "2", "--no-video", "-o", dir}, folder.path());
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_TRUE(isPng(readBytes(folder.file(file))));
    EXPECT_TRUE(fs::exists(folder.file(dir + "/frame-0001.png")));
}

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    // _exit leaves at once, without running the exit handlers or flushing the buffers that the
    // child copied from the test program. The parent's wait then reaps the child; until that
    // happens its id would still count as an existing process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Leftovers are told apart by the parts of their names: kind, host tag, process id and a number.
// Each name below differs from a removable one in a single respect, so a cleanup that ignored that
// part would be caught.
TEST(OutputPaths, LeftoversOfEndedRunsAreRemovedAndOthersKept)
{
    ScratchFolder folder;
    const std::string host = cli::hostTag();
    const std::string dead = std::to_string(endedProcess());
    // This test's own process, which is certain to be running for as long as the test does.
    const std::string alive = std::to_string(::getpid());
    const auto name = [&](const char* kind, const std::string& pid, int n) {
        return ".tubeoff-" + std::string(kind) + "-" + host + "-" + pid + "-" + std::to_string(n);
    };
    writeText(folder.file(name("tmp", dead, 0)), "partial");
    fs::create_directory(folder.file(name("new", dead, 3)));
    writeText(folder.file(name("new", dead, 3) + "/frame-0000.png"), "partial");
    fs::create_directory(folder.file(name("new", alive, 0)));  // a run still going
    // Another machine's run, in a folder both see: its process ids are not this machine's.
    const std::string elsewhere = ".tubeoff-new-" + std::string(host == "00000000" ? "00000001" : "00000000") + "-" +
                                  dead + "-0";
    // It carries the dead process's id, so the foreign host tag is all that protects it. The tag
    // is switched to another value in case this machine's own is 00000000.
    fs::create_directory(folder.file(elsewhere));
    writeText(folder.file(".tubeoff-x"), "not a temporary name");
    const RunResult frame = runTubeoff(frameArgs("out.png"), folder.path());
    ASSERT_EQ(frame.exitCode, 0) << frame.err;
    std::vector<std::string> kept = {name("new", alive, 0), elsewhere, ".tubeoff-x", "out.png"};
    // Host tag and process ids vary from run to run, so the expected order cannot be written down;
    // it is sorted to match the listing.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.listing(), kept);

    // A preview tidies the folder it stages in, beside its output folder.
    writeText(folder.file(name("old", dead, 1)), "partial");
    // The first run already cleaned this folder, so a new leftover of the third kind, "old", is
    // planted for this one.
    const RunResult preview =
        runTubeoff({"preview", "--size", "8x6", "--frames", "2", "--no-video", "-o", "pv"}, folder.path());
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_FALSE(fs::exists(folder.file(name("old", dead, 1))));
    EXPECT_TRUE(fs::exists(folder.file(name("new", alive, 0))));
}

// ---- Hostile input --------------------------------------------------------------------

// Runs tubeoff under /usr/bin/time, which reports the peak memory of tubeoff alone.
RunResult runMeasured(const std::vector<std::string>& args, const std::string& folder, long& peakKilobytes)
{
    // A folder of its own, so the report does not appear among the files of the run being
    // measured.
    ScratchFolder report;
    // %M is the peak resident size in kilobytes. Writing it to a file with -o keeps it out of
    // standard error, where the tests look for tubeoff's messages; time also passes on the exit
    // code of the command it ran.
    std::vector<std::string> timed = {"-f", "%M", "-o", report.file("peak")};
    const std::vector<std::string> command = tubeoffCommand(args);
    timed.insert(timed.end(), command.begin(), command.end());
    const RunResult run = runProgram("/usr/bin/time", timed, folder);
    const std::vector<std::uint8_t> text = readBytes(report.file("peak"));
    // The figure is on the last line. For "Command exited with non-zero status 2\n9000\n" the
    // search starts before the final newline, finds the one ahead of 9000 and steps past it. With
    // a single line the search gives npos, and npos + 1 wraps to 0, the start of the text.
    const std::string peak(text.begin(), text.end());
    // On failure time writes "Command exited with non-zero status N" first.
    peakKilobytes = std::stol(peak.substr(peak.find_last_of('\n', peak.size() - 2) + 1));
    return run;
}

// Crafted files declaring pictures of gigabytes, and inputs that never end, cost a few
// megabytes: headers are checked before pixel memory is taken, and nothing is read whole.
// The sanitizers' bookkeeping, and the emulator running a cross build, take more of
// their own.
constexpr long kMostKilobytes = kUnderSanitizer || kUnderEmulator ? 200 * 1024 : 50 * 1024;

// Each prepare puts its input under the same name, so the test can use one command line and expect
// one message prefix for all rows.
struct CraftedCase {
    const char* name;
    std::function<void(const ScratchFolder&)> prepare;  // writes "input"
    const char* message;                                 // in stderr; empty: the picture is read
};

std::vector<CraftedCase> craftedCases()
{
    const std::vector<std::uint8_t> jpeg = jpegFile(seededRgb(40, 30, 9), 40, 30);
    // Turns bytes into a prepare function. The copy in the inner lambda keeps them alive after
    // this table has been built.
    const auto file = [](std::vector<std::uint8_t> bytes) {
        return [bytes](const ScratchFolder& f) { writeBytes(f.file("input"), bytes); };
    };
    // The rows fail at different checks. 20000x20000 would need 1.2 GB at three bytes a pixel and
    // is refused for its size alone. 16384x16384 is still an accepted size, so those rows must be
    // refused because the file holds too little data, before memory for the declared pixels is
    // taken.
    return {
        {"BMP of 26000x26000", file(bmpFileWith({26000, 26000, 24, 0, 0, {}, std::vector<std::uint8_t>(72)})),
         "picture too large"},
        {"BMP of 20000x20000", file(bmpFileWith({20000, 20000, 24, 0, 0, {}, std::vector<std::uint8_t>(384)})),
         "picture too large"},
        {"BMP of 15532064x24", file(bmpFileWith({15532064, 24, 24, 0, 0, {}, std::vector<std::uint8_t>(2250)})),
         "picture too large"},
        {"BMP of 16384x16384 in 1 KB", file(bmpFileWith({16384, 16384, 8, 0, 0, {}, std::vector<std::uint8_t>(1000)})),
         "truncated BMP file"},
        {"JPEG of 20000x20000", file(withJpegSize(jpeg, 20000, 20000)), "picture too large"},
        {"JPEG of 16384x16384 in 1 KB", file(withJpegSize(jpeg, 16384, 16384)), "JPEG"},
        {"PNG of 16384x16384 without data", file(pngHeaderOnly(16384, 16384)), "truncated PNG file"},
        {"endless zeros", [](const ScratchFolder& f) { fs::create_symlink("/dev/zero", f.file("input")); },
         "not a PNG, JPEG or BMP picture"},
        {"JPEG that never ends",
         [jpeg](const ScratchFolder& f) {
             // Headers, then zeros for ever from a writer that ends when the reader does.
             writeBytes(f.file("start"), cut(jpeg, jpegSegment(jpeg, 0xDA) + 14));
             ::mkfifo(f.file("input").c_str(), 0600);
             // Opening a FIFO for writing waits for a reader, and tubeoff starts only later. The
             // redirection therefore belongs to the background subshell, and the & lets system()
             // return at once. When tubeoff closes its end, cat's next write fails and it ends
             // too.
             const std::string command = "(cat '" + f.file("start") + "' && exec cat /dev/zero) > '" + f.file("input") +
                                         "' 2>/dev/null &";
             // ASSERT_EQ returns from the function it is in, which works here because the lambda
             // returns void; it leaves the lambda, not the whole test.
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         "more data than a JPEG picture of its size holds"},
        {"small BMP at the start of 3 GB",
         [](const ScratchFolder& f) {
             // Four pixels of three bytes make rows of 12 bytes, already a multiple of 4, so two
             // rows are exactly the 24 bytes given.
             writeBytes(f.file("input"), bmpFileWith({4, 2, 24, 0, 0, {}, std::vector<std::uint8_t>(24, 7)}));
             // The type is needed for the shift: 3 << 30 is 3221225472, too large for a 32-bit
             // int. The picture is complete in its first bytes, so the run must succeed without
             // reading the rest.
             fs::resize_file(f.file("input"), std::uintmax_t{3} << 30);  // sparse: no disk used
         },
         ""},
    };
}

// The memory bound holds for refused and accepted inputs alike. A refusal must also name the input
// first and leave no output file.
TEST(HostileInput, CraftedFilesAndEndlessInputsCostLittleMemory)
{
    for (const CraftedCase& c : craftedCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        c.prepare(folder);
        long peak = 0;
        const RunResult run = runMeasured({"frame", "input", "--progress", "0.5", "-o", "out.png"}, folder.path(), peak);
        if (*c.message) {
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_EQ(run.err.rfind("tubeoff: input: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(folder.file("out.png")));
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        EXPECT_LT(peak, kMostKilobytes);
    }
}

// ---- Stops ----------------------------------------------------------------------------

// Waits until found() holds, for at most a few seconds; false if it never did.
bool waitFor(const std::function<bool()>& found)
{
    // 1000 tries with 10 ms between them give up after about ten seconds. The condition is tested
    // before each sleep, so one that already holds costs no waiting.
    constexpr int kTries = 1000;
    for (int i = 0; i < kTries; ++i) {
        if (found()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Looks only at the folder's direct entries. The .tubeoff-preview file of a finished preview lies
// inside its output folder, so it is not mistaken for work in progress.
bool holdsTemporary(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tubeoff-", 0) == 0) return true;
    }
    return false;
}

// Whether a program has opened the FIFO for reading (a writer's open then succeeds).
bool readerOpened(const std::string& fifo, int& writer)
{
    // Without a reader, a non-blocking open for writing fails at once instead of waiting, so
    // waitFor can call this repeatedly. On success the descriptor stays open in writer, and the
    // caller has to close it.
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
}

struct StopCase {
    const char* phase;
    std::vector<std::string> args;
    bool readsFifo;  // the program reads "pipe": stopped while it waits for data
};

TEST(Stops, CtrlCEndsEveryPhaseWith130AndLeavesNothing)
{
    // The rendering phases are made long enough to be caught in the middle: one frame of 36
    // million pixels, and 40 frames of 9 million each on two jobs.
    const StopCase cases[] = {
        {"frame, reading its picture", {"frame", "pipe", "--progress", "0.5", "-o", "out.png"}, true},
        {"frame, rendering", {"frame", "--size", "6000x6000", "--progress", "0.3", "-o", "out.png"}, false},
        {"preview, reading its pictures", {"preview", "pipe", "--no-video", "-o", "pv"}, true},
        {"preview, rendering",
         {"preview", "--size", "3000x3000", "--frames", "40", "--jobs", "2", "--no-video", "-o", "pv"}, false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.phase);
        ScratchFolder folder;
        if (c.readsFifo) {
            ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
        }
        // Taken after the FIFO is made, so the FIFO belongs to what must remain.
        const std::vector<std::string> before = folder.listing();
        const std::vector<std::string> command = tubeoffCommand(c.args);
        StartedProgram program(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
                               folder.path());
        int writer = -1;
        if (c.readsFifo) {
            ASSERT_TRUE(waitFor([&] { return readerOpened(folder.file("pipe"), writer); }));
            // A header and no more: the program waits for the rest.
            const std::vector<std::uint8_t> start = cut(bmpFile(std::vector<std::uint8_t>(96), 8, 4), 60);
            // 8x4 pixels are four rows of 24 bytes, 96 in all. The 60 bytes sent cover the 54 of
            // the headers and six of pixels, so the picture is accepted as a BMP and the program
            // blocks waiting for the rest.
            ASSERT_EQ(::write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        } else {
            // The output's temporary file or staging folder: the work has begun.
            ASSERT_TRUE(waitFor([&] { return holdsTemporary(folder.path()); }));
        }
        // Sent only once one of the waits above has succeeded; a signal during start-up would not
        // test the phase that the case names.
        program.signal(SIGINT);
        const RunResult run = program.finish();
        // Closed only after the program has ended. Closing earlier would end its input, and it
        // could report a truncated picture instead of the interruption.
        if (writer >= 0) ::close(writer);
        // 130 is 128 + 2, the shells' convention for a program ended by SIGINT.
        EXPECT_EQ(run.exitCode, 130) << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.listing(), before);
    }
}

// ---- Memory ---------------------------------------------------------------------------

// Runs tubeoff with the data size limit (ulimit -d) at kilobytes. The sanitizers and the
// emulator reserve more address space than any such limit allows, so only the plain
// native build runs these.
RunResult runWithDataLimit(long kilobytes, const std::vector<std::string>& args, const std::string& folder)
{
    // After -c and the script, the shell takes the next argument as $0 and the rest as $@, so the
    // command appended below arrives intact without quoting. exec replaces the shell, so the limit
    // applies to the program and its exit code comes back directly.
    std::vector<std::string> shell = {"-c", "ulimit -d " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\""};
    const std::vector<std::string> command = tubeoffCommand(args);
    shell.insert(shell.end(), command.begin(), command.end());
    return runProgram("/bin/sh", shell, folder);
}

TEST(MemoryBudget, JobsFollowTheMemoryAndTooLittleIsRefusedBeforeWork)
{
    if (kUnderSanitizer || kUnderEmulator) {
        GTEST_SKIP() << "the sanitizers and the emulator need more address space than the limit";
    }
    ScratchFolder folder;
    // Three quarters of 1,000,000 KB are 750,000 KB, while a single 16384x16384 frame at three
    // bytes a pixel takes 786,432 KB. Not even one job fits, so the run must refuse, and it must
    // do so before the output folder is made.
    const RunResult refused =
        runWithDataLimit(1000 * 1000, {"preview", "--size", "16384x16384", "--no-video", "-o", "pv"}, folder.path());
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("not enough memory for frames of 16384x16384"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("3/4 of the data size limit"), std::string::npos) << refused.err;
    EXPECT_TRUE(folder.listing().empty());

    // Three quarters of 300,000 KB are 225,000 KB, and a 2000x2000 frame takes about 11,719 KB.
    // Sixteen jobs with two such buffers each would need 375,000 KB, so the number of jobs has to
    // drop, but the run still succeeds. The message's own count is left open.
    const RunResult fewer = runWithDataLimit(
        300 * 1000, {"preview", "--size", "2000x2000", "--frames", "2", "--jobs", "16", "--no-video", "-o", "pv"},
        folder.path());
    EXPECT_EQ(fewer.exitCode, 0) << fewer.err;
    EXPECT_NE(fewer.err.find("jobs instead of 16"), std::string::npos) << fewer.err;
}

// ---- Preview folders ------------------------------------------------------------------

std::vector<std::string> previewListing(const std::string& folder, int frames, std::vector<std::string> extra = {})
{
    // The complete contents of a preview folder without a video; callers pass the video and any
    // other files in extra. Frames are numbered from 0, so three frames end at frame-0002.png.
    std::vector<std::string> names = {folder, folder + "/.tubeoff-preview", folder + "/contact-sheet.png"};
    for (int i = 0; i < frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", i);
        names.push_back(folder + name);
    }
    names.insert(names.end(), extra.begin(), extra.end());
    // Extras can belong anywhere among the names, and the result is compared with a sorted
    // listing.
    std::sort(names.begin(), names.end());
    return names;
}

// Every run goes to the same "pv", because these tests are about what a second preview does with
// the contents it finds there.
class PreviewFolders : public ::testing::Test {
protected:
    // The default leaves the video out. Passing {} drops --no-video, so a preview.mp4 is made as
    // well, and then bin must hold an ffmpeg.
    RunResult preview(int frames, std::vector<std::string> extra = {"--no-video"})
    {
        std::vector<std::string> args = {"preview", "--size", "8x6", "--frames", std::to_string(frames), "-o", "pv"};
        args.insert(args.end(), extra.begin(), extra.end());
        // PATH names only the scratch folder's bin, so an ffmpeg installed on the machine is never
        // picked up.
        return runTubeoff(args, folder.path(), {"PATH=" + folder.file("bin")});
    }
    ScratchFolder folder;
};

TEST_F(PreviewFolders, FilesTubeoffDidNotWriteAreNeverTouched)
{
    fs::create_directory(folder.file("pv"));
    // Both names look like preview frames, but the folder has no .tubeoff-preview, so the name
    // alone must not make them tubeoff's to delete. They are created in the opposite order to the
    // message, which lists them sorted.
    writeText(folder.file("pv/frame-0500.png"), "x");
    writeText(folder.file("pv/frame-0003.bmp"), "x");
    const std::vector<std::string> before = folder.listing();
    const RunResult run = preview(3);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("-o pv: the folder holds files tubeoff did not write (frame-0003.bmp, frame-0500.png)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(folder.listing(), before);

    // A file added to a preview of tubeoff's own is not its to remove either.
    fs::remove_all(folder.file("pv"));
    ASSERT_EQ(preview(2).exitCode, 0);
    writeText(folder.file("pv/mine.txt"), "x");
    const std::vector<std::string> withMine = folder.listing();
    // The same preview that was accepted into an absent folder is refused now; mine.txt is the
    // only difference.
    EXPECT_EQ(preview(2).exitCode, 2);
    EXPECT_EQ(folder.listing(), withMine);
}

TEST_F(PreviewFolders, FilesOfTheEarlierPreviewThatTheNewOneDoesNotWriteGo)
{
    // An ffmpeg that writes its output file (its last argument, after "file:").
    fs::create_directory(folder.file("bin"));
    // The loop has an empty body and ends with the last argument in "last"; the expansion then
    // strips the "file:" prefix. It uses only what the shell has built in, since PATH leads to
    // nothing but this script.
    writeScript(folder.file("bin/ffmpeg"), "for last; do :; done\nprintf video > \"${last#file:}\"\n");
    ASSERT_EQ(preview(6, {}).exitCode, 0);
    // An ASSERT, because the next step proves nothing unless the old frames and the video were
    // there to be removed.
    ASSERT_EQ(folder.listing(), previewListing("pv", 6, {"bin", "bin/ffmpeg", "pv/preview.mp4"}));
    const RunResult run = preview(3);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Frames 3 to 5 and preview.mp4 are gone: the second run made neither, and both were known to
    // be from the earlier preview.
    EXPECT_EQ(folder.listing(), previewListing("pv", 3, {"bin", "bin/ffmpeg"}));
}

TEST_F(PreviewFolders, AFolderInTheWayLeavesTheEarlierPreviewWhole)
{
    ASSERT_EQ(preview(5).exitCode, 0);
    fs::remove(folder.file("pv/frame-0003.png"));
    fs::create_directory(folder.file("pv/frame-0003.png"));
    const std::vector<std::string> before = folder.listing();
    // The listing shows names only; the bytes of a later frame reveal whether the new preview had
    // begun to overwrite the old one before it stopped.
    const std::vector<std::uint8_t> earlierFrame = readBytes(folder.file("pv/frame-0004.png"));
    // Both rounds must leave the folder as it was, so the second can use the same one without
    // setting it up again.
    for (const char* force : {"", "--force"}) {
        SCOPED_TRACE(*force ? force : "without --force");
        // Six frames: frame 4 would change, from progress 1 to 0.8.
        std::vector<std::string> extra = {"--no-video"};
        if (*force) extra.push_back(force);
        const RunResult run = preview(6, extra);
        EXPECT_EQ(run.exitCode, 2);
        // Without --force the folder counts as something tubeoff did not write. With it that check
        // no longer stops the run, yet a folder in a frame's place is still refused, with a
        // message of its own.
        EXPECT_NE(run.err.find(*force ? "frame-0003.png is a folder" : "did not write (frame-0003.png)"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(folder.listing(), before);
        EXPECT_TRUE(readBytes(folder.file("pv/frame-0004.png")) == earlierFrame);
    }
}

}  // namespace
}  // namespace tubeoff::testing
