#pragma once
// Output files, by what the path is:
// - a regular file, or nothing yet: written under a temporary name beside it and renamed
//   over it when complete, so it appears whole or not at all; a failed run removes the
//   temporary file again;
// - a symbolic link: followed (through any chain of links), and its target written by
//   the rules here; the link stays a link;
// - anything else that exists but a folder (a device such as /dev/null, a FIFO): opened
//   and written as a stream, never renamed over;
// - "-": standard output.
#include <cstdint>
#include <string>
#include <vector>

namespace tubeoff::cli {

enum class OutputKind { ReplacedFile, Stream, StandardOutput };

class OutputFile {
public:
    // Decides how path is written and, for a file to be replaced, creates the temporary
    // file. Throws CliError naming the path for a folder, a link loop, or a folder that
    // cannot be written to.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    OutputKind kind() const { return kind_; }
    // The name given by the user, for messages.
    const std::string& path() const { return path_; }
    // Whether the written file can be sought in (a muxer needs to know): only files.
    bool seekable() const { return kind_ == OutputKind::ReplacedFile; }
    // Where another program (ffmpeg) writes the content: the temporary file, the
    // stream's own path, or /dev/stdout.
    const std::string& writePath() const { return writePath_; }

    // Writes data after whatever was written before. Throws CliError naming the path,
    // or Interrupted.
    void write(const std::vector<std::uint8_t>& data);
    // Completes the file: the temporary file is renamed over the target.
    void commit();

private:
    int descriptor();

    std::string path_;
    std::string target_;  // path with links followed
    std::string writePath_;
    OutputKind kind_ = OutputKind::ReplacedFile;
    int fd_ = -1;
    bool committed_ = false;
};

// For -n (--no-overwrite): throws CliError naming path when something exists under it
// (a link counts, whether or not it leads anywhere).
void refuseToReplace(const std::string& path);

// Writes data to path by the rules above, in one step.
void writeOutputFile(const std::string& path, const std::vector<std::uint8_t>& data);

// Writes data to fd completely; throws CliError naming `what` otherwise, or Interrupted.
void writeAll(int fd, const std::vector<std::uint8_t>& data, const std::string& what);

// path with every symbolic link at its end followed (links inside the folders on the way
// are left to the system); path itself when it is no link or does not exist. Throws
// CliError for a loop of links.
std::string followLinks(const std::string& path);

}  // namespace tubeoff::cli
