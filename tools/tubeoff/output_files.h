#pragma once
// Output that appears whole or not at all. Files are written under temporary names and
// renamed into place when complete; whatever a failed run wrote is removed again.
#include <cstdint>
#include <string>
#include <vector>

namespace tubeoff::cli {

// Writes data to fd's file completely; throws CliError naming `what` otherwise.
void writeAll(int fd, const std::vector<std::uint8_t>& data, const std::string& what);

// Writes data to path through a temporary file in the same folder, renamed to path when
// complete. Throws CliError naming the path and the cause.
void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data);

// A file whose content is produced under a temporary name next to its final path (for
// programs that write it themselves). Removed unless commit() renamed it into place.
class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    void commit();

private:
    std::string final_;
    std::string temporary_;
    bool committed_ = false;
};

// A hidden folder inside the output folder (created, with missing parents, if needed)
// where a run writes its files. commit() moves them into the output folder; otherwise
// the destructor removes the staging folder with everything in it, and the output
// folders the run created.
class StagingFolder {
public:
    // option names the command-line option the folder came from, for messages.
    StagingFolder(const std::string& outputFolder, const std::string& option);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& path() const { return staging_; }
    // Writes a file named name in the staging folder.
    void write(const std::string& name, const std::vector<std::uint8_t>& data);
    // Records a file that another program wrote into the staging folder.
    void adopt(const std::string& name) { names_.push_back(name); }
    // Moves every file into the output folder, replacing files of the same name.
    void commit();

private:
    void removeStaging() noexcept;

    std::string output_;
    std::string staging_;
    std::vector<std::string> createdFolders_;  // deepest first
    std::vector<std::string> names_;
    bool committed_ = false;
};

}  // namespace tubeoff::cli
