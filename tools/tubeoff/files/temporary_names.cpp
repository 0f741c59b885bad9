/*
 * Makes temporary names that carry the host tag and process id, and reads them back to delete what
 * ended processes left behind. temporaryName and ownerOf must agree on the layout, or
 * removeLeftovers no longer recognises the names.
 */
#include "files/temporary_names.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tubeoff::cli {

namespace {

constexpr const char* kPrefix = ".tubeoff-";
constexpr std::size_t kHostTagDigits = 8;
// Nine digits stay below the limit of a 32-bit process id, so the conversion in ownerOf cannot
// overflow.
constexpr std::size_t kMostPidDigits = 9;

bool allDigits(const std::string& text, std::size_t begin, std::size_t end, bool hex)
{
    // An empty range is refused, so a name with a missing number does not pass.
    if (begin >= end) return false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(hex && c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

// The process id in a temporary name made on this machine, or 0 when the name is no
// such name.
pid_t ownerOf(const std::string& name, const std::string& host)
{
    const std::size_t prefixLength = std::char_traits<char>::length(kPrefix);
    if (name.compare(0, prefixLength, kPrefix) != 0) return 0;
    // With this host's tag, ".tubeoff-new-HOST-4321-0" gives 4321, while ".tubeoff-preview" has no
    // further dash and gives 0.
    const std::size_t kindEnd = name.find('-', prefixLength);
    if (kindEnd == std::string::npos || kindEnd == prefixLength) return 0;
    const std::size_t hostEnd = name.find('-', kindEnd + 1);
    if (hostEnd == std::string::npos || name.compare(kindEnd + 1, hostEnd - kindEnd - 1, host) != 0) return 0;
    const std::size_t pidEnd = name.find('-', hostEnd + 1);
    if (pidEnd == std::string::npos || pidEnd - hostEnd - 1 > kMostPidDigits) return 0;
    if (!allDigits(name, hostEnd + 1, pidEnd, false) || !allDigits(name, pidEnd + 1, name.size(), false)) return 0;
    return static_cast<pid_t>(std::strtol(name.c_str() + hostEnd + 1, nullptr, 10));
}

// Signal 0 only tests for the process. A refusal for lack of permission means it exists, so only
// ESRCH counts as ended.
bool processEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string hostTag()
{
    // The last byte is kept out of the call's reach, so a cut-off name still ends in zero.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    // FNV-1a, 32 bits.
    std::uint32_t hash = 2166136261u;
    for (const char* c = host; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    char text[kHostTagDigits + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

std::string temporaryName(const char* kind)
{
    // The counter is atomic so that threads of one process get different names.
    static std::atomic<unsigned> counter{0};
    static const std::string host = hostTag();
    return std::string(kPrefix) + kind + "-" + host + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

void removeLeftovers(const std::string& folder)
{
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    const std::string host = hostTag();
    // Names are gathered first and deleted after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const pid_t owner = ownerOf(name, host);
        // Zero means a name of another form, and must not reach kill, where it would stand for the
        // whole process group.
        if (owner > 0 && owner != ::getpid() && processEnded(owner)) ended.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : ended) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder.empty() ? "." : folder) / name, ignored);
    }
}

}  // namespace tubeoff::cli
