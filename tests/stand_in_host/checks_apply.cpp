// vxDLLApplyEffect's handling of the record and the frames: the apply flag, the end
// copies, the dark fill, empty rectangles, row stride and rectangle offset, and no byte
// touched outside the working rectangle. Every case runs twice: frames ending flush
// against a guard page, and frames starting right after one.
#include <cstring>
#include <string>

#include "checks.h"
#include "fault_report.h"
#include "frame_compare.h"
#include "support/sweep.h"
#include "tubeoff/float_bits.h"
#include "tubeoff/progress_text.h"

namespace tubeoff::host {

namespace {

// Progress is kept as raw bits so that the table can spell out the sign of a zero and the payload
// of a NaN, which a decimal literal can't.
struct ApplyCase {
    const char* what;
    std::int32_t frameWidth;
    std::int32_t frameHeight;
    Rect rect;
    std::uint32_t progressBits;
    std::int32_t applyFlag;
    Expect expect;
};

// A frame with one byte of row padding and the rectangle off every edge.
constexpr std::int32_t kW = 37;
constexpr std::int32_t kH = 29;
// Covers columns 3 to 31 and rows 2 to 24, which leaves 5 columns free on the right and 4 rows at
// the bottom, so a write past any side lands in bytes that are compared.
constexpr Rect kInner{3, 2, 29, 23};

// The applyFlag cases use progress 1, where rendering copies clip B; an untouched seeded output
// therefore shows that flag 0 skipped the rendering. The 9x4 frame has 27 bytes of pixels in a
// 28-byte row, and the 1x1 frame 3 in a 4-byte row, so both have one padding byte.
constexpr ApplyCase kCases[] = {
    {"progress 0 copies clip A", kW, kH, kInner, 0x00000000, 1, Expect::CopyA},
    {"progress -0 copies clip A", kW, kH, kInner, 0x80000000, 1, Expect::CopyA},
    {"a quiet NaN copies clip A", kW, kH, kInner, 0x7FC00000, 1, Expect::CopyA},
    {"a negative NaN with payload copies clip A", kW, kH, kInner, 0xFFC00001, 1, Expect::CopyA},
    {"a signalling NaN copies clip A", kW, kH, kInner, 0x7F800001, 1, Expect::CopyA},
    {"progress 1 copies clip B", kW, kH, kInner, 0x3F800000, 1, Expect::CopyB},
    {"progress 0.5 is black", kW, kH, kInner, 0x3F000000, 1, Expect::Black},
    {"applyFlag 2 renders", kW, kH, kInner, 0x3F800000, 2, Expect::CopyB},
    {"applyFlag -1 renders", kW, kH, kInner, 0x3F800000, -1, Expect::CopyB},
    {"applyFlag 0 writes nothing", kW, kH, kInner, 0x3F800000, 0, Expect::Unchanged},
    {"1x1 frame at progress 0 copies clip A", 1, 1, {0, 0, 1, 1}, 0x00000000, 1, Expect::CopyA},
    {"1x1 frame at progress 1 copies clip B", 1, 1, {0, 0, 1, 1}, 0x3F800000, 1, Expect::CopyB},
    {"1x1 frame at progress 0.5 is black", 1, 1, {0, 0, 1, 1}, 0x3F000000, 1, Expect::Black},
    {"whole 9x4 frame with row padding at progress 1", 9, 4, {0, 0, 9, 4}, 0x3F800000, 1, Expect::CopyB},
    {"frameWidth 5, origin 2,1, progress 0 copies clip A", 5, 3, {2, 1, 2, 2}, 0x00000000, 1, Expect::CopyA},
    {"frameWidth 5, origin 2,1, progress 1 copies clip B", 5, 3, {2, 1, 2, 2}, 0x3F800000, 1, Expect::CopyB},
    {"frameWidth 5, origin 2,1, progress 0.5 is black", 5, 3, {2, 1, 2, 2}, 0x3F000000, 1, Expect::Black},
};

// One value in each segment: start, end, dark, collapse stages 1 to 4, warm-up.
constexpr std::uint32_t kEverySegment[] = {0x00000000, 0x3F800000, 0x3F000000, 0x3DCCCCCD,
                                           0x3E2E147B, 0x3E4CCCCD, 0x3E800000, 0x3F4CCCCD};
// Width and height are each tried at zero and below zero while the other stays positive, so a test
// of just one of them, or of their product being zero, would not pass.
constexpr Rect kEmptyRects[] = {{3, 2, 0, 23}, {3, 2, 29, 0}, {3, 2, -1, 23}, {3, 2, 29, -2}, {0, 0, 0, 0}};

constexpr std::uint64_t kSeed = 0xA991E5;

const char* placementName(GuardedBlock::Flush flush)
{
    return flush == GuardedBlock::Flush::End ? " [frames end at a guard page]" : " [frames start after a guard page]";
}

// Runs one table row on freshly seeded frames and logs one line. The whole output is compared,
// padding included, so a stray write outside the rectangle fails the case as much as a wrong pixel
// inside it.
void runCase(CheckLog& log, const LoadedModule& module, const ApplyCase& c, GuardedBlock::Flush flush)
{
    // The std::string around the second part is needed, because two character pointers can't be
    // added.
    const std::string what = c.what + std::string(placementName(flush));
    setActivity(what);
    HostFrames frames(c.frameWidth, c.frameHeight, flush);
    frames.fillSeeded(kSeed);
    const std::int32_t result =
        applyToFrames(module.applyEffect, frames, c.rect, floatFromBits(c.progressBits), c.applyFlag);
    // The expected frame can be built after the call because the source frames were read-only
    // while it ran.
    const std::string difference =
        firstDifference(frames.outputBytes(), expectedFrame(frames, c.rect, c.expect), frames.stride());
    // A wrong return value is reported in place of the difference, so a line with "returned" says
    // nothing about the pixels.
    log.check(result == 1 && difference.empty(), what,
              result != 1 ? "returned " + std::to_string(result) : difference);
}

void checkEmptyRectangles(CheckLog& log, const LoadedModule& module, GuardedBlock::Flush flush)
{
    // As floats these are 0, 1, 0.5, 0.1, 0.17, 0.2, 0.25 and 0.8. Each value gets one log line
    // that stands for all five rectangles.
    for (std::uint32_t bits : kEverySegment) {
        const float progress = floatFromBits(bits);
        const std::string what = "width or height 0 or below writes nothing at " + describeProgress(progress) +
                                 placementName(flush);
        setActivity(what);
        std::string failure;
        for (const Rect& rect : kEmptyRects) {
            // New frames for each rectangle keep bytes written for one from being blamed on the
            // next.
            HostFrames frames(kW, kH, flush);
            frames.fillSeeded(kSeed);
            const std::int32_t result = applyToFrames(module.applyEffect, frames, rect, progress);
            const std::string difference = firstDifference(frames.outputBytes(), frames.outputBefore(), frames.stride());
            // Only the first failing rectangle is kept for the message, but the remaining ones are
            // still called.
            if (failure.empty() && (result != 1 || !difference.empty())) {
                failure = "rectangle " + std::to_string(rect.width) + "x" + std::to_string(rect.height) + ": " +
                          (result != 1 ? "returned " + std::to_string(result) : difference);
            }
        }
        log.check(failure.empty(), what, failure);
    }
}

// The worked layout example, with the stride and offset written out rather than computed:
// a 5-pixel frame has 16-byte rows and the rectangle at 2,1 starts at byte 22.
void checkStrideExample(CheckLog& log, const LoadedModule& module)
{
    setActivity("stride and offset example");
    HostFrames frames(5, 3);
    frames.fillSeeded(kSeed);
    applyToFrames(module.applyEffect, frames, {2, 1, 2, 2}, 0.0f);
    // Starting from the old output means that all bytes the loop below leaves alone, row padding
    // included, must be unchanged.
    std::vector<std::uint8_t> want = frames.outputBefore();
    for (int y = 0; y < 2; ++y) {
        // 22 is one 16-byte row plus two 3-byte pixels, and 6 is the two pixels of a rectangle
        // row. Bytes 22 to 27 and 38 to 43 are thus expected from clip A.
        for (int i = 0; i < 6; ++i) want[22 + 16 * y + i] = frames.sourceA()[22 + 16 * y + i];
    }
    log.check(frames.frameBytes() == 48 && firstDifference(frames.outputBytes(), want, 16).empty(),
              "frameWidth 5, origin 2,1: rows 16 bytes apart, rectangle at byte 22",
              firstDifference(frames.outputBytes(), want, 16));
}

// applyFlag 0 must not even look at the second argument.
void checkApplyFlagZeroReadsNothing(CheckLog& log, const LoadedModule& module)
{
    setActivity("applyFlag 0 with an unreadable record");
    GuardedBlock unreadable(0);  // its data address is the first byte of a guard page
    // Reading through either pointer would fault, so a return value of 1 shows that the record was
    // left alone.
    const void* params[] = {unreadable.data(), nullptr};
    bool allOne = true;
    for (const void* p : params) allOne = allOne && module.applyEffect(0, p) == 1;
    log.check(allOne, "applyFlag 0 returns 1 without reading the record (null or unreadable)");
}
}  // namespace

void checkApply(CheckLog& log, const LoadedModule& module)
{
    checkApplyFlagZeroReadsNothing(log, module);
    checkStrideExample(log, module);
    // The two placements complement each other: with End a write past the last byte hits the guard
    // page, with Start a write before the first byte does. The two checks above choose their own
    // memory and run once.
    for (GuardedBlock::Flush flush : {GuardedBlock::Flush::End, GuardedBlock::Flush::Start}) {
        for (const ApplyCase& c : kCases) runCase(log, module, c, flush);
        checkEmptyRectangles(log, module, flush);
    }

    setActivity("apply through ordinal 1");
    // MAKEINTRESOURCEA turns the number into the form GetProcAddress takes as an ordinal instead
    // of a name. The step through void* keeps compilers from warning about a cast between unlike
    // function types.
    auto byOrdinal = reinterpret_cast<ApplyEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(module.handle, MAKEINTRESOURCEA(1))));
    HostFrames frames(kW, kH);
    frames.fillSeeded(kSeed);
    // If the ordinal isn't found, result becomes 0 and the check below fails, rather than the test
    // calling a null pointer.
    const std::int32_t result = byOrdinal != nullptr ? applyToFrames(byOrdinal, frames, kInner, 1.0f) : 0;
    const std::string difference =
        firstDifference(frames.outputBytes(), expectedFrame(frames, kInner, Expect::CopyB), frames.stride());
    log.check(result == 1 && difference.empty(), "called through ordinal 1 it copies clip B at progress 1", difference);
}

}  // namespace tubeoff::host
