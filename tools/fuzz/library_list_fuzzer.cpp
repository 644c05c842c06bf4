// Loads arbitrary bytes as the library's list file, saves what was read over
// it and loads that again: the records must come back the same, and a list
// that could not be read must have been kept aside byte for byte before the
// save replaced it. Works in a private temporary folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "library/file_info_list.h"
#include "tools/fuzz/fuzz_root.h"

using library::CFileInfoList;
using library::kListDamaged;
using library::kListDamagedSuffix;
using library::kListWrongVersion;

namespace {

namespace fs = std::filesystem;

fs::path& FolderPath()
{
    static fs::path folder;
    return folder;
}

void RemoveFolder()
{
    std::error_code ec;
    fs::remove_all(FolderPath(), ec);
}

// Every save syncs its files: on a memory file system that costs nothing, so
// a private folder there when there is one, else in the fuzz root's temp.
const fs::path& Folder()
{
    static const bool made = [] {
        UsePrivateRoot();
        for (const fs::path& base : {fs::path("/dev/shm"), platform::Environment::Current().Temp()}) {
            std::string name = (base / "velmora-library-list-XXXXXX").string();
            if (::mkdtemp(name.data())) {
                FolderPath() = name;
                std::atexit(RemoveFolder);
                return true;
            }
        }
        std::abort();
    }();
    (void)made;
    return FolderPath();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& folder = Folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
    const fs::path list = folder / "sheetmusic.xml";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(list, std::ios::binary);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        Check(out.good());
    }

    CFileInfoList first;
    const int loaded = first.Load(list);
    const bool unread = !first.UnreadList().empty();
    Check(unread == (loaded != 0 && loaded != kListWrongVersion));
    Check((loaded == kListDamaged) == !first.LoadErrorText().empty());
    Check(ReadAll(list) == input);
    const std::string expected = first.Serialize();

    first.SetModified(true);
    Check(first.Save(list) == 0);
    if (unread) {
        Check(first.KeptDamagedList() == fs::path(list.string() + kListDamagedSuffix));
        Check(ReadAll(first.KeptDamagedList()) == input);
    }
    if (first.Empty()) {
        Check(!fs::exists(list));
        return 0;
    }

    CFileInfoList second;
    Check(second.Load(list) == 0);
    Check(second.Serialize() == expected);
    return 0;
}
