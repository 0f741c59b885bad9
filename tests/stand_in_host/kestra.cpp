// Stand-in for the host's resource library kestra.dll: it holds the effect's three texts
// as string resources and hands out its own module handle. It also counts the handle
// requests, so the test host can see the module ask anew for every text.
#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
volatile LONG handleRequests = 0;
}

extern "C" HINSTANCE __cdecl GetKESTRAInstance(void)
{
    InterlockedIncrement(&handleRequests);
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// How many times GetKESTRAInstance has been called in this process.
extern "C" LONG __cdecl kestraHandleRequests(void)
{
    return InterlockedCompareExchange(&handleRequests, 0, 0);
}
