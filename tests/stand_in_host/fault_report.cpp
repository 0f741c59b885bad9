/*
 * Turns an unhandled exception into one FAIL line naming the current activity, then ends the
 * process with exit code 3. That code differs from the 1 of failed checks.
 */
#include "fault_report.h"

#include <windows.h>

#include <cstdio>

namespace tubeoff::host {

namespace {
std::string currentActivity = "starting";

LONG WINAPI reportFault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    std::printf("FAIL %s: exception 0x%08lx at code address %p", currentActivity.c_str(),
                static_cast<unsigned long>(e->ExceptionCode), e->ExceptionAddress);
    // Only an access violation carries these two values: the kind of access and the address
    // touched.
    if (e->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e->NumberParameters >= 2) {
        const ULONG_PTR kind = e->ExceptionInformation[0];
        std::printf(", %s of address 0x%08lx", kind == 1 ? "write" : kind == 8 ? "execution" : "read",
                    static_cast<unsigned long>(e->ExceptionInformation[1]));
    }
    std::printf("\n");
    // ExitProcess skips the C library's own exit steps, so the line is flushed first.
    std::fflush(stdout);
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

void installFaultReport()
{
    SetUnhandledExceptionFilter(reportFault);
}

void setActivity(const std::string& activity)
{
    currentActivity = activity;
}

}  // namespace tubeoff::host
