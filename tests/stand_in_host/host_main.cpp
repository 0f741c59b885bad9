// Test host for tubeoff.dll: loads the module the way a video-editing host does and
// either checks it, describes it, sweeps it for the cross-build comparison or renders
// one frame from raw files.
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "fault_report.h"
#include "modes.h"

namespace {

using namespace tubeoff::host;

struct CheckGroup {
    const char* name;
    void (*run)(CheckLog&, const LoadedModule&);
};

constexpr CheckGroup kGroups[] = {
    {"eff-info", checkEffInfo}, {"version", checkVersion},         {"apply", checkApply},
    {"timeline", checkTimeline}, {"float-modes", checkFloatModes},
};

bool selected(const char* group, int argc, char** argv)
{
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], group) == 0) return true;
    }
    return false;
}

bool knownGroup(const char* name)
{
    if (std::strcmp(name, "exports") == 0) return true;
    for (const CheckGroup& g : kGroups) {
        if (std::strcmp(g.name, name) == 0) return true;
    }
    return false;
}

int runChecks(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        if (!knownGroup(argv[i])) {
            std::fprintf(stderr, "unknown check group %s\n", argv[i]);
            return 2;
        }
    }
    CheckLog log;
    // First, while the module is not yet loaded: it unloads and reloads it.
    if (selected("exports", argc, argv)) {
        setActivity("exports");
        checkExports(log);
    }
    const LoadedModule module = loadModule();
    for (const CheckGroup& g : kGroups) {
        if (!selected(g.name, argc, argv)) continue;
        setActivity(g.name);
        g.run(log, module);
    }
    std::printf("%d check(s) failed\n", log.failures());
    return log.failures() == 0 ? 0 : 1;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: stand_in_host checks [exports|eff-info|version|apply|timeline|float-modes ...]\n"
                 "       stand_in_host describe\n"
                 "       stand_in_host sweep\n"
                 "       stand_in_host render FRAMEWIDTH HEIGHT A.raw B.raw PROGRESS_BITS_HEX OUT.raw\n");
}

}  // namespace

int main(int argc, char** argv)
{
    installFaultReport();
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "checks") return runChecks(argc, argv);
    if (mode == "describe") return describeModule();
    if (mode == "sweep") return sweepModule();
    if (mode == "render") return renderRaw(argc, argv);
    usage();
    return 2;
}
