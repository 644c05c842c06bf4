// Default sheet-music folders.
#include "common/sheet_music_folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace common {

bool FolderHasScoreFiles(const fs::path& folder)
{
    // The error_code overloads report trouble in ec instead of throwing, so a missing, empty or
    // unreadable folder gives false.
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the four-character extension, so an entry named just ".mtd"
        // does not count; subfolders are judged by their name too.
        if (name.size() > 4) {
            std::string extension = name.substr(name.size() - 4);
            for (char& c : extension)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (extension == ".mtd")
                return true;
        }
    }
    return false;
}

} // namespace common
