/*
 * Makes names for temporary files and folders that record which process made them, and clears away
 * those whose process has ended. temporaryName writes the prefix, a kind, the process id and a
 * counter, joined by dashes; removeLeftovers reads the id back through ownerOf, so the two must
 * agree on the format.
 */
#include "temporary_names.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tubeoff::cli {

namespace {

constexpr const char* kPrefix = ".tubeoff-";

// The process id in a temporary name, or 0 when the name is not one.
pid_t ownerOf(const std::string& name)
{
    if (name.compare(0, std::char_traits<char>::length(kPrefix), kPrefix) != 0) return 0;
    // The first dash after the prefix ends the kind, so a kind must not contain one.
    // ".tubeoff-stage-4711-0" yields 4711, while ".tubeoff-preview" has no further dash and yields
    // 0.
    const std::size_t kindEnd = name.find('-', std::char_traits<char>::length(kPrefix));
    if (kindEnd == std::string::npos) return 0;
    const std::size_t pidEnd = name.find('-', kindEnd + 1);
    if (pidEnd == std::string::npos || pidEnd == kindEnd + 1 || pidEnd + 1 == name.size()) return 0;
    for (std::size_t i = kindEnd + 1; i < name.size(); ++i) {
        if (i != pidEnd && (name[i] < '0' || name[i] > '9')) return 0;
    }
    // Nine digits at most keep the value within a 32-bit pid_t.
    if (pidEnd - kindEnd - 1 > 9) return 0;
    return static_cast<pid_t>(std::strtol(name.c_str() + kindEnd + 1, nullptr, 10));
}

// Signal 0 only probes. A failure with EPERM means the process exists under another user, so only
// ESRCH counts as ended.
bool processEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string temporaryName(const char* kind)
{
    // Atomic, so threads asking at the same time get different numbers.
    static std::atomic<unsigned> counter{0};
    return std::string(kPrefix) + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void removeLeftovers(const std::string& folder)
{
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    // Names are gathered first and removed after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const pid_t owner = ownerOf(name);
        if (owner > 0 && owner != ::getpid() && processEnded(owner)) ended.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : ended) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder.empty() ? "." : folder) / name, ignored);
    }
}

}  // namespace tubeoff::cli
