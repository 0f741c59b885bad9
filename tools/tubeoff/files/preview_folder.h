#pragma once
// A preview's output folder, which is tubeoff's own: a manifest in it lists the files the
// preview wrote. A run writes its files into a staging folder and, when all are there,
// puts them in place as a whole:
// - normally the staging folder sits beside the output folder and the two are swapped
//   with one rename, so the folder shows either the old preview or the new one;
// - a folder that also holds files tubeoff did not write is refused, unless the user
//   says --force: then those files are kept, and the preview's files are moved in one by
//   one (staged inside the folder), as they are for the current folder and for a mount
//   point, which cannot be swapped.
// Files of the earlier preview that the new one does not write are removed, and only
// those. After a failure or an interruption nothing of the run is left.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tubeoff::cli {

// The manifest's name inside the output folder.
inline constexpr const char* kPreviewManifest = ".tubeoff-preview";

class PreviewFolder {
public:
    // option names the command-line option the folder came from, for messages. Creates
    // missing parent folders and the staging folder; throws CliError when the path is
    // no folder, cannot be written, or holds files tubeoff did not write (without force).
    PreviewFolder(const std::string& outputFolder, const std::string& option, bool force);
    ~PreviewFolder();
    PreviewFolder(const PreviewFolder&) = delete;
    PreviewFolder& operator=(const PreviewFolder&) = delete;

    const std::string& stagingPath() const { return staging_; }
    // Writes a file named name in the staging folder.
    void write(const std::string& name, const std::vector<std::uint8_t>& data);
    // Records a file that another program wrote into the staging folder.
    void adopt(const std::string& name) { names_.push_back(name); }
    // Puts the new preview in place of the old one.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what) const;
    void inspectExisting(bool force);
    void createStaging();
    void swapIntoPlace();
    void moveIntoPlace();
    void removeEarlierFiles(const std::string& folder, bool keepNew);
    void removeStaging() noexcept;

    std::string where_;   // "-o DIR", for messages
    std::string folder_;  // the output folder, links followed
    std::string parent_;
    std::string staging_;
    std::vector<std::string> createdFolders_;  // deepest first
    std::vector<std::string> names_;
    std::set<std::string> earlier_;  // the earlier preview's files, from its manifest
    bool existed_ = false;
    bool inPlace_ = false;
    bool committed_ = false;
};

}  // namespace tubeoff::cli
