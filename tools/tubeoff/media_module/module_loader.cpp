/*
 * Turns the mix module's file into a table of functions the mix command can call. loadModule
 * derives the module's path from the program's own file, opens it, asks its entry function for the
 * table and compares build texts before handing the table on; mixModule runs this once and keeps
 * the result. Each failure becomes a CliError that says why. Built without
 * TUBEOFF_MIX_MODULE_PATH, loadModule has just the error to give.
 */
#include "media_module/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "build_info.h"
#include "cli_error.h"

namespace tubeoff::cli {

namespace {

// The tail of a sentence: the messages that use it put their subject, such as "this tubeoff",
// before it.
constexpr const char* kCannotMix = "cannot read or write video clips; the preview and frame commands work";

#ifdef TUBEOFF_MIX_MODULE_PATH

// The program's own file, links resolved: the kernel's record, which neither the
// environment nor the working folder can change.
std::filesystem::path programFile()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw CliError("mix: cannot find the program's own file (/proc/self/exe: " + error.message() + "), so this tubeoff " +
                       kCannotMix);
    }
    return self;
}

const MixModule& loadModule()
{
    // A program at /usr/bin/tubeoff and a module path of ../lib/m.so give /usr/lib/m.so; the ".."
    // is resolved in the text alone.
    const std::filesystem::path path =
        (programFile().parent_path() / TUBEOFF_MIX_MODULE_PATH).lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw CliError("mix: this tubeoff was installed without FFmpeg's libraries (" + path.string() +
                       " is missing) and " + kCannotMix);
    }
    // Never unloaded: FFmpeg's libraries keep threads and state for the process's life.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw CliError("mix: cannot load " + path.string() + " (" + (reason ? reason : "unknown reason") +
                       "), so this tubeoff " + kCannotMix);
    }
    const auto entry = reinterpret_cast<MixModuleEntry>(::dlsym(handle, kMixModuleEntry));
    const MixModule* module = entry ? entry() : nullptr;
    if (module == nullptr) {
        throw CliError("mix: " + path.string() + " is not tubeoff's mix module, so this tubeoff " + kCannotMix);
    }
    // Compared before any clip work is handed over: another build may lay out the settings and
    // summary structs differently.
    if (std::strcmp(module->build, TUBEOFF_MIX_MODULE_BUILD) != 0) {
        throw CliError("mix: " + path.string() + " belongs to tubeoff " + module->build + ", not to this tubeoff " +
                       TUBEOFF_MIX_MODULE_BUILD + "; install both from one package");
    }
    return *module;
}

#else

const MixModule& loadModule()
{
    throw CliError(std::string("mix: this tubeoff was built without FFmpeg's libraries and ") + kCannotMix);
}

#endif

}  // namespace

const MixModule& mixModule()
{
    // Loaded once; a failure is thrown again on the next call.
    static const MixModule& module = loadModule();
    return module;
}

}  // namespace tubeoff::cli
