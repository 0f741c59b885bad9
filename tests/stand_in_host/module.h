#pragma once
// The effect module as a host sees it: loaded with LoadLibraryA("tubeoff.dll") from the
// host's folder, both exports found by name, and the host's resource library
// kestra.dll that the loader brought in with it.
#include <windows.h>

#include <cstdint>

namespace tubeoff::host {

using GetEffInfoFn = std::int32_t(__cdecl*)(void* info);
using ApplyEffectFn = std::int32_t(__cdecl*)(std::int32_t applyFlag, const void* params);
using HandleRequestsFn = LONG(__cdecl*)(void);

struct LoadedModule {
    HMODULE handle = nullptr;
    GetEffInfoFn getEffInfo = nullptr;
    ApplyEffectFn applyEffect = nullptr;
    HMODULE kestra = nullptr;
    HandleRequestsFn kestraHandleRequests = nullptr;
};

// Ends the process with a message when the module or an export cannot be found.
LoadedModule loadModule();

}  // namespace tubeoff::host
