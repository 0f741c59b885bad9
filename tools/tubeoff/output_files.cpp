/*
 * Builds output under temporary names and moves it to its final name with rename, so the final
 * path does not show a half-written file. writeFileAtomically does this for data in memory,
 * PendingFile for a file that another program fills, and StagingFolder for a whole set of files.
 * Both classes set committed_ as the last step of commit(); while it is false, their destructors
 * delete the temporary output. Writing must therefore be finished before commit() is called.
 */
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli_error.h"

namespace tubeoff::cli {

namespace {

// Reads errno, so it must run before any cleanup that could change it; failure paths that unlink
// or remove first keep its text in cause.
std::string errorText() { return std::strerror(errno); }

// A name next to path that no other file has: ".NAME.tubeoff-PID-N" in the same folder,
// created with O_EXCL so two runs never share one. Returns the open descriptor.
int createTemporaryNextTo(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path final(path);
    // The temporary file shares the folder because rename does not cross file systems: out/a.png
    // with PID 70 and counter 0 becomes out/.a.png.tubeoff-70-0.
    const std::string folder = final.has_parent_path() ? final.parent_path().string() + "/" : "";
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = folder + "." + final.filename().string() + ".tubeoff-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another attempt; other failures return at once with errno
        // intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void writeAll(int fd, const std::vector<std::uint8_t>& data, const std::string& what)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 does not set errno, hence the separate text, and repeating the call might
        // never end.
        if (n <= 0) throw CliError(what + ": cannot write: " + (n < 0 ? errorText() : "no progress"));
        done += static_cast<std::size_t>(n);
    }
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::string temporary;
    const int fd = createTemporaryNextTo(path, temporary);
    if (fd < 0) throw CliError(path + ": cannot write: " + errorText());
    try {
        writeAll(fd, data, path);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // close can report a write error that was held back until now, so the rename waits for its
    // success.
    if (::close(fd) != 0) {
        const std::string cause = errorText();
        ::unlink(temporary.c_str());
        throw CliError(path + ": cannot write: " + cause);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string cause = errorText();
        ::unlink(temporary.c_str());
        throw CliError(path + ": cannot write: " + cause);
    }
}

PendingFile::PendingFile(const std::string& finalPath) : final_(finalPath)
{
    const int fd = createTemporaryNextTo(finalPath, temporary_);
    if (fd < 0) throw CliError(finalPath + ": cannot write: " + errorText());
    ::close(fd);
}

PendingFile::~PendingFile()
{
    if (!committed_) ::unlink(temporary_.c_str());
}

void PendingFile::commit()
{
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) throw CliError(final_ + ": cannot write: " + errorText());
    committed_ = true;
}

StagingFolder::StagingFolder(const std::string& outputFolder, const std::string& option) : output_(outputFolder)
{
    const std::string where = option + " " + outputFolder;
    // Create the missing folders one by one from the top, remembering them for removal.
    std::vector<std::string> missing;
    // Walks upwards to the first existing ancestor. For a/b/c where only a exists, missing holds
    // a/b/c and a/b; the next loop runs through it backwards because mkdir needs the parent first.
    for (std::filesystem::path p(outputFolder); !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (::lstat(p.c_str(), &info) == 0) break;
        missing.push_back(p.string());
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is tolerated: for out/ the list holds both out/ and out, and creating out makes
        // the other exist too.
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
            const std::string cause = errorText();
            // A constructor that throws gets no destructor call, so the cleanup is called by hand.
            removeStaging();
            throw CliError(where + ": cannot create the folder " + *it + ": " + cause);
        }
        createdFolders_.insert(createdFolders_.begin(), *it);
    }
    if (!isFolder(outputFolder)) {
        throw CliError(where + ": not a folder");
    }
    // mkdtemp fills in the X's in this buffer. staging_ is set only after it succeeds, so until
    // then removeStaging finds it empty and removes just the created folders.
    std::string pattern = outputFolder + "/.tubeoff-staging-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        const std::string cause = errorText();
        removeStaging();
        throw CliError(where + ": cannot write to the output folder: " + cause);
    }
    staging_ = pattern;
}

StagingFolder::~StagingFolder()
{
    if (!committed_) removeStaging();
}

void StagingFolder::write(const std::string& name, const std::vector<std::uint8_t>& data)
{
    const std::string path = staging_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw CliError(path + ": cannot write: " + errorText());
    names_.push_back(name);
    try {
        writeAll(fd, data, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw CliError(path + ": cannot write: " + errorText());
}

void StagingFolder::commit()
{
    // Moves just the names recorded by write or adopt; an adopted file must exist by now or its
    // rename fails.
    for (const std::string& name : names_) {
        const std::string from = staging_ + "/" + name;
        const std::string to = output_ + "/" + name;
        if (::rename(from.c_str(), to.c_str()) != 0) throw CliError(to + ": cannot write: " + errorText());
    }
    ::rmdir(staging_.c_str());
    committed_ = true;
}

void StagingFolder::removeStaging() noexcept
{
    // The staging folder goes first, since rmdir refuses the folder around it while that is not
    // empty.
    if (!staging_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(staging_, ignored);
    }
    for (const std::string& folder : createdFolders_) ::rmdir(folder.c_str());  // only if empty
}

}  // namespace tubeoff::cli
