#pragma once
// A numbered sequence of output files (frames_%05d.png): written into a temporary folder
// beside them and moved into place once complete, so a failed run leaves none of them.
#include <string>

namespace tubeoff::cli {

// Whether path names a numbered sequence: a "%d" field, with an optional width ("%05d").
bool isNumberedPattern(const std::string& path);

// The pattern's name for number n ("frames_%05d.png", 1: "frames_00001.png").
std::string numberedName(const std::string& pattern, int n);

class NumberedOutput {
public:
    // Creates the temporary folder; throws CliError naming pattern when its folder cannot
    // be written to.
    explicit NumberedOutput(const std::string& pattern);
    // Removes the temporary folder and what is in it, unless committed.
    ~NumberedOutput();
    NumberedOutput(const NumberedOutput&) = delete;
    NumberedOutput& operator=(const NumberedOutput&) = delete;

    // The pattern inside the temporary folder, for the writer.
    const std::string& writePattern() const { return writePattern_; }
    // Moves every file written into the pattern's folder, replacing files of the same
    // names. Throws CliError naming the file that cannot be moved.
    void commit();

private:
    std::string folder_;     // the pattern's folder
    std::string temporary_;  // the temporary folder inside it
    std::string writePattern_;
    bool committed_ = false;
};

}  // namespace tubeoff::cli
