// The desktop's files for an installed program (its entry, icon and score
// type), the same texts the program registers for its user at start.
#include "app/desktop/registration.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool Write(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out)
        return true;
    std::cerr << "make_xdg_files: cannot write " << file.string() << '\n';
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_xdg_files FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The installed program is found on the PATH, wherever the prefix is.
    const bool ok = Write(folder / app::kDesktopEntryFile, app::DesktopEntryText("Brevilon", false))
        && Write(folder / (std::string(app::kIconName) + app::kIconFileExtension), app::IconText())
        && Write(folder / app::kMimePackageFile, app::MimePackageText());
    return ok ? 0 : 1;
}
