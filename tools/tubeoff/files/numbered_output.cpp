#include "files/numbered_output.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "cli_error.h"
#include "files/temporary_names.h"

namespace tubeoff::cli {

namespace fs = std::filesystem;

bool isNumberedPattern(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
        if (j < name.size() && name[j] == 'd') return true;
        if (j == i + 1 && name[j] == '%') i = j;  // "%%" is a percent sign
    }
    return false;
}

NumberedOutput::NumberedOutput(const std::string& pattern)
{
    const fs::path target(pattern);
    folder_ = target.has_parent_path() ? target.parent_path().string() : ".";
    temporary_ = (fs::path(folder_) / temporaryName("frames")).string();
    std::error_code error;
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
