/*
 * Finds and fills the number field in a file name pattern, and stages a sequence of files in a
 * temporary folder. The constructor creates that folder and builds the pattern to write to, the
 * caller fills it, and commit renames each file into the destination folder.
 */
#include "files/numbered_output.h"

#include <cctype>
#include <filesystem>
#include <utility>
#include <system_error>

#include "cli_error.h"
#include "files/temporary_names.h"

namespace tubeoff::cli {

namespace fs = std::filesystem;

namespace {

// Where the number field of path's name starts and ends ("%05d"), or npos.
std::pair<std::size_t, std::size_t> numberField(const std::string& path)
{
    // Only the file name is searched, so a percent sign in a folder name never counts as a field.
    const std::size_t nameStart = path.size() - fs::path(path).filename().string().size();
    for (std::size_t i = nameStart; i + 1 < path.size(); ++i) {
        if (path[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        // The end is one past the 'd': for "a%05d.png" the result is {1, 5}.
        if (j < path.size() && path[j] == 'd') return {i, j + 1};
        // Skips the second sign, so "%%05d" holds no field.
        if (j == i + 1 && path[j] == '%') i = j;  // "%%" is a percent sign
    }
    return {std::string::npos, std::string::npos};
}

}  // namespace

bool isNumberedPattern(const std::string& path) { return numberField(path).first != std::string::npos; }

std::string numberedName(const std::string& pattern, int n)
{
    const auto [from, to] = numberField(pattern);
    if (from == std::string::npos) return pattern;
    std::size_t width = 0;
    // Reads the digits between '%' and 'd': "05" gives 0, then 5. With n = 42 the number becomes
    // "00042"; a number wider than the field is kept whole.
    for (std::size_t i = from + 1; i + 1 < to; ++i) width = width * 10 + static_cast<std::size_t>(pattern[i] - '0');
    std::string number = std::to_string(n);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return pattern.substr(0, from) + number + pattern.substr(to);
}

NumberedOutput::NumberedOutput(const std::string& pattern)
{
    const fs::path target(pattern);
    folder_ = target.has_parent_path() ? target.parent_path().string() : ".";
    // Placed inside the destination folder so that the later renames normally stay on one file
    // system, where no copying is needed.
    temporary_ = (fs::path(folder_) / temporaryName("frames")).string();
    std::error_code error;
    // create_directory returns false without an error when the folder already exists; that is
    // refused too, so files of another run are not mixed in.
    if (!fs::create_directory(temporary_, error) || error) {
        throw CliError(pattern + ": cannot write into " + folder_ + ": " + error.message());
    }
    writePattern_ = (fs::path(temporary_) / target.filename()).string();
}

NumberedOutput::~NumberedOutput()
{
    std::error_code ignored;
    fs::remove_all(temporary_, ignored);
}

void NumberedOutput::commit()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary_)) {
        const fs::path to = fs::path(folder_) / entry.path().filename();
        std::error_code error;
        fs::rename(entry.path(), to, error);
        if (error) throw CliError(to.string() + ": cannot move into place: " + error.message());
    }
    committed_ = true;
}

}  // namespace tubeoff::cli
