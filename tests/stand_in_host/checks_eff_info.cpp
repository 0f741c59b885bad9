// vxDLLGetEffInfo as the host sees it: the record it hands over, prefilled with a
// pattern, must come back as that pattern written at the text and integer offsets only.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "guarded_block.h"

namespace tubeoff::host {

namespace {
// The host's view of its EffInfo record.
constexpr std::size_t kEffInfoBytes = 268;

// One text field of the record: the string resource it is filled from, and where it lies.
struct TextSlot {
    UINT id;
    std::size_t offset;
    std::size_t capacity;  // terminating zero included
};
// Listed by resource id, not by position: 221 fills bytes 0 to 24, 220 bytes 45 to 64 and 222
// bytes 65 to 193.
constexpr TextSlot kTextSlots[] = {{220, 45, 20}, {221, 0, 25}, {222, 65, 129}};

// One four-byte field and the value it must hold after the call, stored lowest byte first.
struct IntegerSlot {
    std::size_t offset;
    std::uint32_t value;
};
constexpr IntegerSlot kIntegerSlots[] = {{196, 0}, {200, 0}, {204, 0},     {208, 0}, {212, 65536},
                                         {216, 0}, {220, 0}, {248, 0},     {256, 0}, {264, 40}};

// Both ends are included, so {25, 44} is 20 bytes.
struct ByteRange {
    std::size_t first;
    std::size_t last;
};
// These ranges, the text fields and the four-byte integers together cover bytes 0 to 267 without
// gap or overlap. A change to one table has to be matched in the others.
constexpr ByteRange kNeverWritten[] = {{25, 44}, {194, 195}, {224, 247}, {252, 255}, {260, 263}};

// Never zero, so every stored zero is visible; `salt` gives a second, different pattern.
std::vector<std::uint8_t> patternRecord(unsigned salt)
{
    std::vector<std::uint8_t> r(kEffInfoBytes);
    // Setting the top bit keeps values within 0x80 to 0xFF. With salt 0 the record starts 0x80,
    // 0x9D; with salt 0x55 it starts 0xD5, and the two patterns differ at each position.
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0x80 | ((i * 29 + salt) & 0x7F));
    return r;
}

// The full text of a string resource of the host's resource library.
std::string resourceText(HMODULE kestra, UINT id)
{
    char text[1024] = {};
    // The count leaves out the terminating zero and is 0 when the string can't be loaded, which
    // gives an empty text.
    const int n = LoadStringA(kestra, id, text, sizeof text);
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Takes the pattern by value and overwrites only the fields, so the caller's copy stays intact for
// later comparison.
std::vector<std::uint8_t> expectedRecord(std::vector<std::uint8_t> r, HMODULE kestra)
{
    for (const TextSlot& t : kTextSlots) {
        const std::string text = resourceText(kestra, t.id);
        // Leaves room for the zero: text 220 has a capacity of 20, so at most 19 characters are
        // copied and the zero lands at byte 45 + 19 = 64.
        const std::size_t n = text.size() < t.capacity - 1 ? text.size() : t.capacity - 1;
        std::memcpy(r.data() + t.offset, text.data(), n);
        r[t.offset + n] = 0;
    }
    for (const IntegerSlot& s : kIntegerSlots) {
        // 65536 at offset 212 becomes the bytes 00 00 01 00.
        for (int i = 0; i < 4; ++i) r[s.offset + i] = static_cast<std::uint8_t>(s.value >> (8 * i));
    }
    return r;
}

// Returns an empty string when the records match. The length is taken from want, so got must have
// at least that many readable bytes.
std::string firstDifference(const std::uint8_t* got, const std::vector<std::uint8_t>& want)
{
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " +
                   std::to_string(want[i]);
        }
    }
    return {};
}

// Compares with the pattern itself and not with expectedRecord's result, so a mistake in building
// the expected record can't hide a write to these bytes.
bool neverWrittenKept(const std::uint8_t* got, const std::vector<std::uint8_t>& pattern)
{
    for (const ByteRange& range : kNeverWritten) {
        for (std::size_t i = range.first; i <= range.last; ++i) {
            if (got[i] != pattern[i]) return false;
        }
    }
    return true;
}

bool textsCutAndTerminated(const std::uint8_t* got)
{
    for (const TextSlot& t : kTextSlots) {
        // The first zero must be the last byte of the field, for text 221 byte 24. An earlier zero
        // fails, and so does none at all, where memchr gives null. This holds only for texts long
        // enough to be cut, which checkEffInfo tests first.
        const void* zero = std::memchr(got + t.offset, 0, t.capacity);
        if (zero != got + t.offset + t.capacity - 1) return false;
    }
    return true;
}

// A record in guarded memory, so a byte written before or after it faults.
struct GuardedRecord {
    // The block stays writable after the pattern is copied in, since the module has to fill it.
    GuardedRecord(const std::vector<std::uint8_t>& pattern, GuardedBlock::Flush flush)
        : block(kEffInfoBytes, flush)
    {
        std::memcpy(block.data(), pattern.data(), kEffInfoBytes);
    }
    GuardedBlock block;
};
}  // namespace

void checkEffInfo(CheckLog& log, const LoadedModule& module)
{
    bool allLonger = true;
    // A text as long as the capacity is already one character too long, because the zero needs a
    // place: 20 characters for text 220.
    for (const TextSlot& t : kTextSlots) allLonger = allLonger && resourceText(module.kestra, t.id).size() >= t.capacity;
    log.check(allLonger, "kestra.dll's texts 220, 221, 222 are longer than their fields, so each copy is cut");

    const std::vector<std::uint8_t> pattern = patternRecord(0);
    const std::vector<std::uint8_t> expected = expectedRecord(pattern, module.kestra);
    GuardedRecord record(pattern, GuardedBlock::Flush::End);
    std::uint8_t* got = record.block.data();

    // The counter is read directly before and after the call, so the difference leaves out
    // requests made earlier.
    const LONG requestsBefore = module.kestraHandleRequests();
    const std::int32_t result = module.getEffInfo(got);
    const LONG requests = module.kestraHandleRequests() - requestsBefore;
    log.check(result == 1, "vxDLLGetEffInfo returns 1", "returned " + std::to_string(result));
    log.check(requests == 3, "GetKESTRAInstance is asked anew for each of the three texts",
              std::to_string(requests) + " requests");
    const std::string difference = firstDifference(got, expected);
    log.check(difference.empty(), "record equals the host's pattern written only at the text and integer offsets",
              difference);
    log.check(textsCutAndTerminated(got), "texts cut to 24, 19 and 128 characters, zero-terminated in their fields");
    log.check(neverWrittenKept(got, pattern), "bytes 25-44, 194-195, 224-247, 252-255, 260-263 keep the host's values");

    // Runs on the record that is already filled, so old field contents must not affect the result.
    module.getEffInfo(got);
    log.check(firstDifference(got, expected).empty(), "a second call gives the same record",
              firstDifference(got, expected));

    // A byte wrongly written with the very value the first pattern has there would go unnoticed;
    // the second pattern differs everywhere and exposes it.
    const std::vector<std::uint8_t> otherPattern = patternRecord(0x55);
    const std::vector<std::uint8_t> otherExpected = expectedRecord(otherPattern, module.kestra);
    GuardedRecord other(otherPattern, GuardedBlock::Flush::Start);
    module.getEffInfo(other.block.data());
    log.check(firstDifference(other.block.data(), otherExpected).empty(),
              "a record with another pattern, starting at a guard page, keeps that pattern outside the fields",
              firstDifference(other.block.data(), otherExpected));

    auto byOrdinal = reinterpret_cast<GetEffInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(module.handle, MAKEINTRESOURCEA(2))));
    // A fresh record is needed, as the ones used before already hold the right fields and would
    // match even if this call did nothing.
    GuardedRecord third(pattern, GuardedBlock::Flush::End);
    const std::int32_t ordinalResult = byOrdinal != nullptr ? byOrdinal(third.block.data()) : 0;
    log.check(ordinalResult == 1 && firstDifference(third.block.data(), expected).empty(),
              "called through ordinal 2 it fills the same record", firstDifference(third.block.data(), expected));

    // Both the result and the unchanged counter are needed: the first alone would not show that
    // the string library was left unasked.
    const LONG requestsBeforeNull = module.kestraHandleRequests();
    const std::int32_t nullResult = module.getEffInfo(nullptr);
    log.check(nullResult == 1 && module.kestraHandleRequests() == requestsBeforeNull,
              "a null record returns 1 and loads nothing", "returned " + std::to_string(nullResult));
}

}  // namespace tubeoff::host
