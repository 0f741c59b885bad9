/*
 * Loads the module, finds its entry points by name and collects them in a LoadedModule. Any
 * failure prints a FAIL line and ends the process with exit code 1, so callers get a fully filled
 * structure.
 */
#include "module.h"

#include <cstdio>
#include <cstdlib>

namespace tubeoff::host {

namespace {
template <typename Fn>
Fn exportNamed(HMODULE module, const char* name)
{
    FARPROC p = GetProcAddress(module, name);
    if (p == nullptr) {
        std::printf("FAIL export %s not found\n", name);
        std::exit(1);
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
}
}  // namespace

LoadedModule loadModule()
{
    LoadedModule m;
    m.handle = LoadLibraryA("tubeoff.dll");
    if (m.handle == nullptr) {
        std::printf("FAIL LoadLibraryA(\"tubeoff.dll\"): error %lu\n", static_cast<unsigned long>(GetLastError()));
        std::exit(1);
    }
    m.getEffInfo = exportNamed<GetEffInfoFn>(m.handle, "vxDLLGetEffInfo");
    m.applyEffect = exportNamed<ApplyEffectFn>(m.handle, "vxDLLApplyEffect");
    // This only looks up a library that is already in the process, so it must follow LoadLibraryA.
    m.kestra = GetModuleHandleA("kestra.dll");
    if (m.kestra == nullptr) {
        std::printf("FAIL kestra.dll was not loaded with the module\n");
        std::exit(1);
    }
    m.kestraHandleRequests = exportNamed<HandleRequestsFn>(m.kestra, "kestraHandleRequests");
    return m;
}

}  // namespace tubeoff::host
