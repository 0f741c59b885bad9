/*
 * Prints a readable account of the loaded module to stdout. Control starts in describeModule,
 * which has the module fill a raw information record and decodes its texts and integers by byte
 * offset. It then prints the version resource read from the module's file, and last renders a
 * seeded frame and prints its digest. Nothing is judged here: a missing version value is printed
 * as "<missing>" and the run goes on.
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apply_frames.h"
#include "modes.h"
#include "support/digest.h"
#include "support/sweep.h"

namespace tubeoff::host {

namespace {
// Joins four bytes lowest first, at any alignment: 78 56 34 12 gives 0x12345678. Each byte is
// widened before the shift, since a promoted int would overflow for a top byte of 0x80 or more.
std::uint32_t little32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Returns a copy of the text, so the result does not depend on `info` staying alive.
std::string versionString(const std::vector<char>& info, const char* key)
{
    void* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || value == nullptr) return "<missing>";
    return static_cast<const char*>(value);
}

void printVersion(HMODULE module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    DWORD ignored = 0;
    // A size of 0, the call's failure result, leaves the vector empty, which the next test catches
    // before any read.
    std::vector<char> info(GetFileVersionInfoSizeA(path, &ignored));
    if (info.empty() || !GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data())) {
        std::printf("version resource: <missing>\n");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        // Each 32-bit word holds two version numbers, the first in its upper half: 0x00010002
        // prints as 1.2.
        std::printf("version: file %lu.%lu.%lu.%lu, product %lu.%lu.%lu.%lu, flags mask 0x%lX, flags 0x%lX, "
                    "OS 0x%lX, type %lu, subtype %lu\n",
                    fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                    fixed->dwFileVersionLS & 0xFFFF, fixed->dwProductVersionMS >> 16,
                    fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
                    fixed->dwProductVersionLS & 0xFFFF, fixed->dwFileFlagsMask, fixed->dwFileFlags,
                    fixed->dwFileOS, fixed->dwFileType, fixed->dwFileSubtype);
    }
    for (const char* key : {"FileDescription", "FileVersion", "ProductVersion", "CompanyName", "InternalName",
                            "OriginalFilename", "ProductName"}) {
        std::printf("  %-17s \"%s\"\n", key, versionString(info, key).c_str());
    }
}
}  // namespace

// Always returns 0 once the module is loaded; loadModule itself ends the process when that fails.
int describeModule()
{
    const LoadedModule module = loadModule();
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module.handle, path, MAX_PATH);
    std::printf("module: %s\n", path);

    // The record is 268 bytes, just enough for the last integer read below, at 264 to 267. Zeroing
    // it first makes untouched integers print as 0 and untouched texts as empty.
    std::vector<std::uint8_t> info(268, 0);
    module.getEffInfo(info.data());
    std::printf("name (string 220):        \"%s\"\n", reinterpret_cast<const char*>(info.data() + 45));
    std::printf("category (string 221):    \"%s\"\n", reinterpret_cast<const char*>(info.data()));
    std::printf("description (string 222): \"%s\"\n", reinterpret_cast<const char*>(info.data() + 65));
    std::printf("settings:");
    for (std::size_t at : {196, 200, 204, 208, 212, 216, 220, 248, 256, 264}) {
        std::printf(" [%lu]=%lu", static_cast<unsigned long>(at), static_cast<unsigned long>(little32(&info[at])));
    }
    std::printf("\n");
    printVersion(module.handle);

    // The 720x480 geometry of the sweep, with its seeded pictures: the digest equals that
    // geometry's sweep line at the same progress.
    const std::vector<testing::SweepGeometry> geometries = testing::sweepGeometries();
    // The index is needed as well as the geometry, because the seed is derived from it; another
    // index would give other pictures and another digest.
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        const testing::SweepGeometry& geometry = geometries[g];
        if (geometry.frameWidth != 720 || geometry.frameHeight != 480) continue;
        // 0.17 lies between 0.15125 and 0.1925, so this frame shows the second collapse stage.
        const float progress = 0.17f;
        HostFrames frames(geometry.frameWidth, geometry.frameHeight);
        frames.fillSeeded(testing::sweepSeed(g));
        applyToFrames(module.applyEffect, frames, geometry.rect, progress);
        std::printf("frame 720x480, seeded pictures (seed 0x%llX), progress 0.17: fnv1a64 %016llx\n",
                    static_cast<unsigned long long>(testing::sweepSeed(g)),
                    static_cast<unsigned long long>(testing::fnv1a64(frames.output(), frames.frameBytes())));
    }
    return 0;
}

}  // namespace tubeoff::host
