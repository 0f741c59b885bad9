// The module's version resource as Windows reads it back from the file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checks.h"
#include "tubeoff/version.h"

namespace tubeoff::host {

namespace {
// The fixed part's version words: major and minor in the high pair, patch and tweak in the low.
constexpr DWORD kVersionHigh = (DWORD{TUBEOFF_VERSION_MAJOR} << 16) | TUBEOFF_VERSION_MINOR;
// The words pack like kVersionHigh: patch 3 and tweak 4 would give 0x00030004, the layout of
// dwFileVersionLS and dwProductVersionLS.
constexpr DWORD kVersionLow = (DWORD{TUBEOFF_VERSION_PATCH} << 16) | TUBEOFF_VERSION_TWEAK;

// Sixteen characters are enough: unsigned long has 32 bits on Windows, so the longest result is
// "0xFFFFFFFF", ten characters and the terminator.
std::string hex(unsigned long v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

// Looks the key up in the one string block for language 0x0409 and code page 0x04E4, so a text
// stored under another block counts as absent. The text is copied out of `info`. An absent key
// gives "<missing>", which then shows up in the failure message as the value found.
std::string stringValue(const std::vector<char>& info, const char* key)
{
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || value == nullptr) return "<missing>";
    return static_cast<const char*>(value);
}

// EnumResourceTypesA calls this once per resource type, with `types` carrying the address of the
// caller's vector.
BOOL CALLBACK collectType(HMODULE, LPSTR type, LONG_PTR types)
{
    auto* list = reinterpret_cast<std::vector<std::string>*>(types);
    // A type is either a small integer packed into the pointer or the address of a name. Reading
    // the integer kind as a string would touch an invalid address, so it is turned into text
    // instead: 16 becomes "#16".
    list->push_back(IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type))
                                         : std::string(type));
    // TRUE keeps the enumeration going; FALSE would end it after the first type and hide any
    // others.
    return TRUE;
}
}  // namespace

// Reads the resource from the module's file on disk, then tests the fixed part, the strings, the
// translation table and finally the resource directory of the loaded module. The first two checks
// end the function on failure because what follows reads through their results; the later ones are
// all logged independently.
void checkVersion(CheckLog& log, const LoadedModule& module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module.handle, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> info(size);
    // A size of 0 means there is no resource to read, and the && then skips the second call on the
    // empty buffer.
    if (!log.check(size != 0 && GetFileVersionInfoA(path, 0, size, info.data()),
                   "GetFileVersionInfoA reads the version resource of tubeoff.dll", path)) {
        return;
    }

    // VerQueryValueA points `fixed` into `info`, so the buffer must stay alive and unresized while
    // the fields are read.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    // The order matters: the signature is read only once the pointer and the length are known to
    // cover the whole structure.
    if (!log.check(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength) &&
                       fixed != nullptr && fixedLength >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == 0xFEEF04BD,
                   "the version resource has a fixed part")) {
        return;
    }
    struct Field {
        const char* name;
        DWORD got;
        DWORD want;
    };
    const Field fields[] = {
        {"FileVersion (high word pair)", fixed->dwFileVersionMS, kVersionHigh},
        {"FileVersion (low word pair)", fixed->dwFileVersionLS, kVersionLow},
        {"ProductVersion (high word pair)", fixed->dwProductVersionMS, kVersionHigh},
        {"ProductVersion (low word pair)", fixed->dwProductVersionLS, kVersionLow},
        {"FileFlagsMask", fixed->dwFileFlagsMask, 0x3F},
        {"FileFlags", fixed->dwFileFlags, 0},
        {"FileOS", fixed->dwFileOS, 0x10001},
        {"FileType", fixed->dwFileType, 2},
        {"FileSubtype", fixed->dwFileSubtype, 0},
        {"FileDate (high)", fixed->dwFileDateMS, 0},
        {"FileDate (low)", fixed->dwFileDateLS, 0},
    };
    for (const Field& f : fields) {
        log.check(f.got == f.want, std::string("version ") + f.name + " is " + hex(f.want), "found " + hex(f.got));
    }

    struct Text {
        const char* key;
        const char* want;
    };
    const Text texts[] = {
        {"FileDescription", "effect plug-in DLL"}, {"FileVersion", TUBEOFF_VERSION_STRING},
        {"ProductVersion", TUBEOFF_VERSION_STRING}, {"InternalName", "tubeoff"},
        {"OriginalFilename", "tubeoff.dll"},
    };
    for (const Text& t : texts) {
        const std::string got = stringValue(info, t.key);
        log.check(got == t.want, std::string("block 040904E4: ") + t.key + " is \"" + t.want + "\"",
                  "found \"" + got + "\"");
    }
    // These two only have to be present and not empty; their wording is left open.
    for (const char* key : {"CompanyName", "ProductName"}) {
        const std::string got = stringValue(info, key);
        log.check(got != "<missing>" && !got.empty(), std::string("block 040904E4 names the ") + key,
                  "found \"" + got + "\"");
    }

    WORD* translation = nullptr;
    UINT translationLength = 0;
    const bool hasTranslation = VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                                               reinterpret_cast<void**>(&translation), &translationLength) &&
                                translation != nullptr;
    // The length is in bytes, so 4 means a single pair of 16-bit words; a second language would
    // make it 8. It is tested before the words are read.
    log.check(hasTranslation && translationLength == 4 && translation[0] == 0x0409 && translation[1] == 0x04E4,
              "Translation is exactly language 0x0409, code page 0x04E4");

    // MAKELANGID puts the sublanguage above bit 10: 1 << 10 | 9 is 0x0409, which is 1033.
    log.check(FindResourceExA(module.handle, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) != nullptr,
              "the version resource is resource 1 of type VERSION, language 1033");
    std::vector<std::string> types;
    EnumResourceTypesA(module.handle, collectType, reinterpret_cast<LONG_PTR>(&types));
    std::string listed;
    for (const std::string& t : types) listed += t + ' ';
    // The size test comes first, so types[0] is not read when the enumeration found nothing.
    log.check(types.size() == 1 && types[0] == "#16",
              "the module holds the version resource only (no strings of its own)", "types " + listed);
}

}  // namespace tubeoff::host
