/*
 * Writes bytes to standard output, to an existing special file such as a FIFO, or to a regular
 * file. The constructor picks the kind; a regular file is written under a temporary name beside
 * its target, which commit renames over it. Without a commit the destructor deletes the temporary
 * file and the old target stays as it was. Long writes and waits check for a stop request.
 */
#include "files/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_error.h"
#include "process/interrupt.h"
#include "files/temporary_names.h"

namespace tubeoff::cli {

namespace {

constexpr int kMostLinks = 40;  // as the system allows in one path
constexpr std::size_t kWriteChunk = 1 << 20;  // between checks for a stop request

std::string errorText() { return std::strerror(errno); }

std::string folderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : "";
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    // An empty folder adds no slash, which would turn a relative name into one at the root.
    return folder.empty() ? name : folder + "/" + name;
}

// A new file beside target, created exclusively so no two runs share one.
int createTemporaryBeside(const std::string& target, std::string& temporary)
{
    constexpr int kAttempts = 100;
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = inFolder(folder, temporaryName("tmp"));
        // O_EXCL makes a taken name fail with EEXIST, the one error worth another name. Mode 0666
        // leaves a new file's permissions to the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    // The caller builds its message from errno.
    errno = EEXIST;
    return -1;
}

}  // namespace

// Resolves links by hand so that the final rename replaces the file a link points to, not the link
// itself. A path that does not exist is returned as it is, so a dangling link leads to its target
// being created.
std::string followLinks(const std::string& path)
{
    std::string current = path;
    // Allows 40 links: hops 0 to 39 read them and hop 40 finds the file.
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) throw CliError(path + ": cannot read the link: " + errorText());
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "out/a" linking to "b" becomes
        // "out/b".
        current = target.front() == '/' ? target : inFolder(folderOf(current), target);
    }
    throw CliError(path + ": cannot write: too many levels of symbolic links");
}

void writeAll(int fd, const std::vector<std::uint8_t>& data, const std::string& what)
{
    std::size_t done = 0;
    while (done < data.size()) {
        throwIfInterrupted();
        const std::size_t step = data.size() - done < kWriteChunk ? data.size() - done : kWriteChunk;
        const ssize_t n = ::write(fd, data.data() + done, step);
        // Going round again reaches the stop check before the write is retried; a partial write
        // likewise resumes at done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw CliError(what + ": cannot write: " + (n < 0 ? errorText() : "no progress"));
        done += static_cast<std::size_t>(n);
    }
}

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    if (path == "-") {
        kind_ = OutputKind::StandardOutput;
        writePath_ = "/dev/stdout";
        fd_ = STDOUT_FILENO;
        return;
    }
    target_ = followLinks(path);
    struct stat info {};
    // A missing target fails stat and is handled as a regular file to create.
    if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) throw CliError(path + ": cannot write: it is a folder");
        kind_ = OutputKind::Stream;
        // Not opened here, since opening a FIFO can block; descriptor() does it at the first
        // write.
        writePath_ = target_;
        return;
    }
    const std::string folder = folderOf(target_);
    removeLeftovers(folder);
    fd_ = createTemporaryBeside(target_, writePath_);
    if (fd_ < 0) throw CliError(path + ": cannot write: " + errorText());
    // A replaced file keeps its permissions.
    if (::stat(target_.c_str(), &info) == 0) ::fchmod(fd_, info.st_mode & 07777);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0 && kind_ != OutputKind::StandardOutput) ::close(fd_);
    // Only a replaced file has a temporary to delete; a stream's write path is the target itself.
    if (kind_ == OutputKind::ReplacedFile && !committed_) ::unlink(writePath_.c_str());
}

int OutputFile::descriptor()
{
    if (fd_ >= 0) return fd_;
    // A stream: opening a FIFO waits for its reader; a stop request ends the wait.
    for (;;) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0) return fd_;
        if (errno != EINTR) throw CliError(path_ + ": cannot write: " + errorText());
        throwIfInterrupted();
    }
}

void OutputFile::write(const std::vector<std::uint8_t>& data) { writeAll(descriptor(), data, path_); }

void OutputFile::commit()
{
    if (kind_ == OutputKind::StandardOutput) {
        committed_ = true;
        return;
    }
    if (fd_ >= 0) {
        const int fd = fd_;
        // Cleared before closing, so that the destructor does not close the same number again if
        // this throws.
        fd_ = -1;
        // close can report a delayed write error, so it must succeed before the rename replaces
        // the old file.
        if (::close(fd) != 0) throw CliError(path_ + ": cannot write: " + errorText());
    }
    if (kind_ == OutputKind::ReplacedFile && ::rename(writePath_.c_str(), target_.c_str()) != 0) {
        throw CliError(path_ + ": cannot write: " + errorText());
    }
    committed_ = true;
}

void writeOutputFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    OutputFile out(path);
    out.write(data);
    out.commit();
}

void refuseToReplace(const std::string& path)
{
    std::error_code ignored;
    // Looks at the link itself, so a link that points nowhere also counts as existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
        throw CliError(path + ": exists, and -n (--no-overwrite) keeps it");
    }
}

}  // namespace tubeoff::cli
