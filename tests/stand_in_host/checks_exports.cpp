// The module's face to the Windows loader: what LoadLibraryA and GetProcAddress find,
// the export table itself, and the entry routine.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "float_modes.h"

namespace tubeoff::host {

namespace {
struct ExportEntry {
    const char* name;
    WORD ordinal;
};
// Ties each name to its number, since a host may look up either; checkExports requires both to
// lead to the same address.
constexpr ExportEntry kExpectedExports[] = {{"vxDLLApplyEffect", 1}, {"vxDLLGetEffInfo", 2}};

// The handle of a loaded module is its base address, and e_lfanew is the distance from there to
// the headers. The 32-bit header type fits only a 32-bit image.
const IMAGE_NT_HEADERS32* ntHeaders(HMODULE module)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

// The export directory of a loaded image: "name@ordinal" for the first named exports, and
// the number of functions (named or not).
std::string describeExportTable(HMODULE module, DWORD& functionCount, DWORD& ordinalBase)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& dir = ntHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Addresses inside the image are stored as offsets from its base, so base is added before each
    // of them is used.
    const auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    functionCount = table->NumberOfFunctions;
    ordinalBase = table->Base;
    const auto* names = reinterpret_cast<const DWORD*>(base + table->AddressOfNames);
    const auto* indices = reinterpret_cast<const WORD*>(base + table->AddressOfNameOrdinals);
    // Keeps the message short when a module exports many names. The " ..." added below also makes
    // such a list differ from the expected text.
    constexpr DWORD kListedAtMost = 8;
    std::string listed;
    for (DWORD i = 0; i < table->NumberOfNames && i < kListedAtMost; ++i) {
        if (!listed.empty()) listed += ' ';
        listed += reinterpret_cast<const char*>(base + names[i]);
        // The index counts from 0 in the function table and the ordinal counts from Base: with
        // Base 1, index 0 is listed as "@1".
        listed += '@' + std::to_string(table->Base + indices[i]);
    }
    if (table->NumberOfNames > kListedAtMost) listed += " ...";
    return listed;
}

// Runs on the new thread and writes into the FloatModes of newThreadModes, which stays alive
// because that function waits.
DWORD WINAPI recordThreadModes(LPVOID out)
{
    *static_cast<FloatModes*>(out) = currentFloatModes();
    return 0;
}

// The floating-point modes a newly created thread starts with.
FloatModes newThreadModes()
{
    FloatModes modes{};
    HANDLE thread = CreateThread(nullptr, 0, recordThreadModes, &modes, 0, nullptr);
    // The wait has to come before the return, as the thread writes into a local variable that
    // would otherwise be gone or not yet filled.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return modes;
}

std::string hex(unsigned v)
{
    // The longest result, 0xFFFFFFFF, takes 11 characters with its terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}
}  // namespace

// Loads the module by name, as it receives no LoadedModule, then checks lookups, the export table
// and the entry routine before unloading it and loading it again.
void checkExports(CheckLog& log)
{
    // Has to be taken before the module is loaded, to serve as the baseline for the comparison
    // further down.
    const FloatModes threadModesBefore = newThreadModes();
    HMODULE module = LoadLibraryA("tubeoff.dll");
    // This is the one failure that ends the function early, because the later steps all read the
    // loaded image.
    if (!log.check(module != nullptr, "LoadLibraryA(\"tubeoff.dll\") loads the module",
                   "error " + std::to_string(GetLastError()))) {
        return;
    }

    for (const ExportEntry& e : kExpectedExports) {
        FARPROC byName = GetProcAddress(module, e.name);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
        log.check(byName != nullptr, std::string("export ") + e.name + " found by name");
        // Testing byOrdinal for null as well keeps two failed lookups from counting as equal.
        log.check(byOrdinal != nullptr && byOrdinal == byName,
                  std::string("ordinal ") + std::to_string(e.ordinal) + " is " + e.name);
    }
    log.check(GetProcAddress(module, MAKEINTRESOURCEA(3)) == nullptr, "no export at ordinal 3");

    DWORD functionCount = 0;
    DWORD ordinalBase = 0;
    const std::string table = describeExportTable(module, functionCount, ordinalBase);
    // The names alone would miss a function exported only by ordinal, so the function count is
    // compared too.
    log.check(table == "vxDLLApplyEffect@1 vxDLLGetEffInfo@2" && functionCount == 2 && ordinalBase == 1,
              "export table holds exactly vxDLLApplyEffect@1 and vxDLLGetEffInfo@2",
              "found [" + table + "], " + std::to_string(functionCount) + " functions, base " +
                  std::to_string(ordinalBase));

    // Thread notifications reach the entry routine through the loader here, and directly.
    const FloatModes threadModesAfter = newThreadModes();
    // The second thread starts with the module loaded, so modes changed by its entry routine on
    // thread attach would show up here.
    log.check(threadModesAfter.mxcsr == threadModesBefore.mxcsr &&
                  threadModesAfter.x87Control == threadModesBefore.x87Control,
              "a thread started after loading begins with the same MXCSR and x87 control word",
              "before " + hex(threadModesBefore.mxcsr) + "/" + hex(threadModesBefore.x87Control) + ", after " +
                  hex(threadModesAfter.mxcsr) + "/" + hex(threadModesAfter.x87Control));
    using EntryFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    // The loader ignores what an entry routine returns for thread notifications, so calling it
    // directly is how its answer can be seen.
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto entry = reinterpret_cast<EntryFn>(
        reinterpret_cast<std::uintptr_t>(base + ntHeaders(module)->OptionalHeader.AddressOfEntryPoint));
    const BOOL threadAttach = entry(module, DLL_THREAD_ATTACH, nullptr);
    const BOOL threadDetach = entry(module, DLL_THREAD_DETACH, nullptr);
    log.check(threadAttach == TRUE && threadDetach == TRUE,
              "entry routine answers thread attach and detach with TRUE",
              "attach " + std::to_string(threadAttach) + ", detach " + std::to_string(threadDetach));

    // Load and unload again: process detach and a second process attach.
    log.check(FreeLibrary(module) != 0, "FreeLibrary unloads the module");
    // The old handle, base and entry are stale once the module is unloaded, so the handle is taken
    // afresh. This load is not released here, and the module stays loaded on return.
    module = LoadLibraryA("tubeoff.dll");
    log.check(module != nullptr, "the module loads again after unloading");
}

}  // namespace tubeoff::host
