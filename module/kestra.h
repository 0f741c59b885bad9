#pragma once
// The host's resource library, imported by name from kestra.dll.
#include <windows.h>

extern "C" {

// Returns the module handle that holds the host's string resources.
__declspec(dllimport) HINSTANCE __cdecl GetKESTRAInstance(void);

}
