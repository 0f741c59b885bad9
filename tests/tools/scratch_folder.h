/*
 * Gives a test a private directory on disk, plus helpers that write and read whole files.
 * ScratchFolder makes the directory when constructed and deletes the tree when destroyed, so paths
 * taken from it must not outlive the object. The text and script helpers go through writeBytes.
 * Failures throw std::runtime_error, except in cleanup, which drops them.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tubeoff::testing {

class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X's in place, so
        // the pattern must be a writable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tubeoff-cli-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // A test may have taken its own rights on the folder away, and the entries could not be
        // deleted without them.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Every file and folder below the scratch folder, as sorted relative paths.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            // Lexically: links are listed as themselves, not as what they point to.
            names.push_back(entry.path().lexically_relative(path_).string());
        }
        // Directory iteration has no fixed order, so sorting lets a test compare the list
        // directly.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check covers that too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tubeoff::testing

namespace tubeoff::testing {

inline void writeText(const std::string& path, const std::string& text)
{
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An executable shell script.
inline void writeScript(const std::string& path, const std::string& text)
{
    writeText(path, "#!/bin/sh\n" + text);
    // Replaces the mode rather than adding to it: 0700 | 0040 | 0010 gives 0750.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

}  // namespace tubeoff::testing
