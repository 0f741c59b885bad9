/*
 * Builds a preview in a staging folder made by the constructor, then commits it either by swapping
 * whole folders or by moving files one by one into the existing folder. The constructor reads the
 * earlier manifest into earlier_ and settles the route in inPlace_, which also decides where
 * staging happens. Files recorded in names_ become the new manifest, and commit must come last
 * because it takes the staging folder away. Until committed_ is set, the destructor deletes the
 * staging folder and tries to remove the parent folders made for this run.
 */
#include "files/preview_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli_error.h"
#include "files/output_files.h"
#include "files/temporary_names.h"

namespace tubeoff::cli {

namespace {

constexpr const char* kManifestHeading = "tubeoff preview";
constexpr std::size_t kForeignNamesShown = 3;

// Reads errno, so it has to run before any call that may change it; code that cleans up before
// failing saves this text first.
std::string errorText() { return std::strerror(errno); }

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Inode numbers are unique only within one device, so both values must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The names a manifest lists; empty when there is none or it is not one.
std::set<std::string> readManifest(const std::string& folder)
{
    std::ifstream in(folder + "/" + kPreviewManifest);
    std::set<std::string> names;
    std::string line;
    if (!std::getline(in, line) || line != kManifestHeading) return names;
    // These names are later joined to the folder and deleted, so a line such as "../notes.txt" is
    // dropped for its slash.
    while (std::getline(in, line)) {
        // Only plain names inside the folder count.
        if (!line.empty() && line != "." && line != ".." && line.find('/') == std::string::npos) names.insert(line);
    }
    return names;
}

// Nine is the length of the prefix; a shorter name compares unequal.
bool isTemporary(const std::string& name) { return name.compare(0, 9, ".tubeoff-") == 0; }

// Swaps two paths with one rename; false when the file system cannot.
bool exchange(const std::string& a, const std::string& b)
{
    // The exchange is atomic and needs both paths to exist. On failure errno is left for the
    // caller, who tells an unsupported call from a real error.
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

void PreviewFolder::fail(const std::string& what) const { throw CliError(where_ + ": " + what); }

PreviewFolder::PreviewFolder(const std::string& outputFolder, const std::string& option, bool force)
    : where_(option + " " + outputFolder)
{
    // With a trailing slash lstat would look through a link, and parent_path would return the
    // folder itself. Slashes are cut again afterwards because a link's target may end in one.
    folder_ = withoutTrailingSlashes(followLinks(withoutTrailingSlashes(outputFolder)));
    const std::filesystem::path path(folder_);
    // A bare name such as "out" has no parent path, so its staging folder goes into the current
    // folder.
    parent_ = path.has_parent_path() ? path.parent_path().string() : ".";
    struct stat info {};
    existed_ = ::lstat(folder_.c_str(), &info) == 0;
    if (existed_ && !S_ISDIR(info.st_mode)) fail("not a folder");
    if (existed_) {
        inspectExisting(force);
    } else {
        // Create the missing parents one by one from the top, remembering them for removal.
        std::vector<std::string> missing;
        // For "a/b/c/out" where only "a" exists, this collects "a/b/c" and "a/b" and stops at "a".
        // The root is its own parent, hence the second way out of the loop.
        for (std::filesystem::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
            struct stat parentInfo {};
            if (::lstat(p.c_str(), &parentInfo) == 0) break;
            missing.push_back(p.string());
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
                // A constructor that throws gets no destructor call, so the folders made so far
                // are removed here, after the cause is saved from errno.
                const std::string cause = errorText();
                removeStaging();
                fail("cannot create the folder " + *it + ": " + cause);
            }
            createdFolders_.insert(createdFolders_.begin(), *it);
        }
    }
    createStaging();
}

// Sets earlier_ and inPlace_ for a folder that exists, or throws before anything is staged.
void PreviewFolder::inspectExisting(bool force)
{
    if (::access(folder_.c_str(), W_OK) != 0) fail("cannot write to the output folder: " + errorText());
    // A killed run may have staged inside this folder. createStaging tidies only the folder it
    // stages in, which is the parent when this run swaps.
    removeLeftovers(folder_);
    earlier_ = readManifest(folder_);
    std::vector<std::string> foreign;
    DIR* listing = ::opendir(folder_.c_str());
    if (!listing) fail("cannot read the output folder: " + errorText());
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == kPreviewManifest || isTemporary(name)) continue;
        // A name the manifest lists is tubeoff's only while it is still a plain file: a
        // folder or link put there since belongs to the user.
        struct stat entryInfo {};
        const bool plainFile = ::lstat((folder_ + "/" + name).c_str(), &entryInfo) == 0 && S_ISREG(entryInfo.st_mode);
        if (earlier_.count(name) == 0 || !plainFile) foreign.push_back(name);
    }
    ::closedir(listing);
    if (!foreign.empty() && !force) {
        // readdir gives no fixed order, so sorting keeps the message stable; five names print as
        // "a, b, c and 2 more".
        std::sort(foreign.begin(), foreign.end());
        std::string shown;
        for (std::size_t i = 0; i < foreign.size() && i < kForeignNamesShown; ++i) shown += (i ? ", " : "") + foreign[i];
        if (foreign.size() > kForeignNamesShown) shown += " and " + std::to_string(foreign.size() - kForeignNamesShown) + " more";
        fail("the folder holds files tubeoff did not write (" + shown +
             "); choose another folder, or add --force to write the preview beside them");
    }
    // The current folder and a mount point cannot be swapped for another folder.
    struct stat self {};
    struct stat above {};
    struct stat current {};
    ::stat(folder_.c_str(), &self);
    // A differing device marks a mount point, which rename cannot cross, and the root is its own
    // parent. Swapping the current folder would leave the process standing in the old one.
    const bool swappable = ::stat(parent_.c_str(), &above) == 0 && above.st_dev == self.st_dev &&
                           !sameFile(above, self) && !(::stat(".", &current) == 0 && sameFile(current, self));
    // Foreign files get this far only with force, and a swap would carry them off with the old
    // folder.
    inPlace_ = !foreign.empty() || !swappable;
}

void PreviewFolder::createStaging()
{
    // Staging must share a file system with its destination for rename to work, so a mount point
    // is staged from inside.
    const std::string base = inPlace_ ? folder_ : parent_;
    removeLeftovers(base);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = base + "/" + temporaryName("new");
        if (::mkdir(candidate.c_str(), 0777) == 0) {
            staging_ = candidate;
            break;
        }
        // Each attempt gets a new counter value, so a taken name is worth retrying; any other
        // error ends the attempts at once.
        if (errno != EEXIST) {
            const std::string cause = errorText();
            removeStaging();
            fail("cannot write to the output folder: " + cause);
        }
    }
    if (staging_.empty()) fail("cannot write to the output folder: no free temporary name");
    // mkdir's mode is narrowed by the umask, so the old mode is set explicitly, with the file type
    // bits masked off. An in-place run keeps the folder itself and needs none of this.
    struct stat info {};
    // The new folder takes the old one's permissions.
    if (existed_ && !inPlace_ && ::stat(folder_.c_str(), &info) == 0) ::chmod(staging_.c_str(), info.st_mode & 07777);
}

PreviewFolder::~PreviewFolder()
{
    if (!committed_) removeStaging();
}

void PreviewFolder::write(const std::string& name, const std::vector<std::uint8_t>& data)
{
    const std::string path = staging_ + "/" + name;
    // O_EXCL makes a second write of the same name fail instead of replacing the first file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw CliError(path + ": cannot write: " + errorText());
    names_.push_back(name);
    try {
        writeAll(fd, data, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) throw CliError(path + ": cannot write: " + errorText());
}

void PreviewFolder::commit()
{
    std::string manifest = std::string(kManifestHeading) + "\n";
    for (const std::string& name : names_) manifest += name + "\n";
    // Going through write puts the manifest into staging after the files it lists, in the form
    // readManifest expects: the heading, then one name per line.
    write(kPreviewManifest, std::vector<std::uint8_t>(manifest.begin(), manifest.end()));
    names_.pop_back();  // the manifest does not list itself
    if (inPlace_) {
        moveIntoPlace();
    } else {
        swapIntoPlace();
    }
    committed_ = true;
}

void PreviewFolder::swapIntoPlace()
{
    if (!existed_) {
        if (::rename(staging_.c_str(), folder_.c_str()) != 0) fail("cannot write: " + errorText());
        return;
    }
    // After a successful exchange the staging path names the old folder, so the clean-up below
    // works on that path.
    std::string old = staging_;
    if (!exchange(staging_, folder_)) {
        // These two codes mean the exchange is unsupported; any other is a real failure and must
        // not lead to the fallback.
        if (errno != EINVAL && errno != ENOSYS) fail("cannot replace the folder: " + errorText());
        // No exchange on this file system: two renames, the old folder put back on failure.
        old = parent_ + "/" + temporaryName("old");
        if (::rename(folder_.c_str(), old.c_str()) != 0) fail("cannot replace the folder: " + errorText());
        if (::rename(staging_.c_str(), folder_.c_str()) != 0) {
            const std::string cause = errorText();
            ::rename(old.c_str(), folder_.c_str());
            fail("cannot replace the folder: " + cause);
        }
    }
    // Passing false deletes earlier files even where the new preview reuses their names, since the
    // new copies are in the other folder. The rmdir that follows succeeds only if nothing else is
    // left.
    removeEarlierFiles(old, false);
    if (::rmdir(old.c_str()) != 0) {
        // Files added to the old folder during the run are kept under a name that no
        // later run takes for a leftover of its own.
        const std::string kept = folder_ + "-earlier-" + std::to_string(::getpid());
        const std::string shown = ::rename(old.c_str(), kept.c_str()) == 0 ? kept : old;
        std::fprintf(stderr, "tubeoff: note: files added to %s during the run were moved to %s\n", folder_.c_str(),
                     shown.c_str());
    }
}

void PreviewFolder::moveIntoPlace()
{
    // Nothing moves unless everything can: a folder in the way of a file stops the run.
    for (const std::string& name : names_) {
        // lstat does not follow links, so a link to a folder passes this check and is itself
        // replaced by the rename.
        struct stat info {};
        if (::lstat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            fail(name + " is a folder, not a file of a preview; nothing was changed");
        }
    }
    for (const std::string& name : names_) {
        const std::string to = folder_ + "/" + name;
        if (::rename((staging_ + "/" + name).c_str(), to.c_str()) != 0) throw CliError(to + ": cannot write: " + errorText());
    }
    // Passing true spares the names just moved in. The manifest moves last, so it replaces the
    // earlier one only when the files it lists are in place.
    removeEarlierFiles(folder_, true);
    const std::string manifest = folder_ + "/" + kPreviewManifest;
    if (::rename((staging_ + "/" + kPreviewManifest).c_str(), manifest.c_str()) != 0) {
        throw CliError(manifest + ": cannot write: " + errorText());
    }
    ::rmdir(staging_.c_str());
}

void PreviewFolder::removeEarlierFiles(const std::string& folder, bool keepNew)
{
    const std::set<std::string> now(names_.begin(), names_.end());
    for (const std::string& name : earlier_) {
        if (keepNew && now.count(name) != 0) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // A folder or link that has taken a listed name is left alone, by the same test as in
        // inspectExisting.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
    if (!keepNew) ::unlink((folder + "/" + kPreviewManifest).c_str());
}

void PreviewFolder::removeStaging() noexcept
{
    if (!staging_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(staging_, ignored);
    }
    // The staging folder may lie inside the deepest of these, so it goes first; each removal can
    // then empty the next parent.
    for (const std::string& folder : createdFolders_) ::rmdir(folder.c_str());  // only if empty
}

}  // namespace tubeoff::cli
