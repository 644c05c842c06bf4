// Data folders on the XDG layout.
#include "common/data_folders.h"

#include "common/file_names.h"
#include "platform/environment.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace common {

namespace {

bool MakeFolder(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success needs a directory there afterwards, so a plain file under that name fails; the
    // folder is then limited to its owner.
    if (ec || !DirectoryExists(path))
        return false;
    ::chmod(path.c_str(), 0700);
    return true;
}

bool Fits(const fs::path& path)
{
    // The byte length of the native path is compared; a length equal to kMaxDataPathLength is
    // accepted.
    return path.native().size() <= kMaxDataPathLength;
}

} // namespace

bool DirectoryExists(const fs::path& path)
{
    std::error_code ec;
    // An empty path, or an error during the check, counts as no directory.
    return !path.empty() && fs::is_directory(path, ec);
}

bool QuerySpecialFolderPath(int csidl, fs::path& path)
{
    const auto& env = platform::Environment::Current();
    switch (csidl) {
    case kCsidlDesktop:
    case kCsidlDesktopDirectory:
        path = env.Desktop();
        break;
    case kCsidlPersonal:
    case kCsidlCommonDocuments:
        path = env.Documents();
        break;
    case kCsidlFonts:
        path = env.Fonts();
        break;
    // All three app-data ids share one data home, so the common and low-integrity folders below
    // resolve to the same place.
    case kCsidlAppData:
    case kCsidlLocalAppData:
    case kCsidlCommonAppData:
        path = env.DataHome();
        break;
    default:
        // Any other id fails and leaves path unchanged.
        return false;
    }
    // An environment that reports an empty folder counts as a failure.
    return !path.empty();
}

bool AppendProductFolder(fs::path& path, bool create)
{
    // The base must exist or, with create, be made; without create a missing base fails.
    if (!DirectoryExists(path) && (!create || !MakeFolder(path)))
        return false;
    path /= file_names::kProductFolder;
    // The length is checked before anything is created under the base.
    if (!Fits(path))
        return false;
    if (DirectoryExists(path))
        return true;
    // path already names the product folder even when this returns false.
    return create && MakeFolder(path);
}

bool GetCommonDataFolder(fs::path& path, bool create)
{
    fs::path folder;
    if (!QuerySpecialFolderPath(kCsidlCommonAppData, folder) || !AppendProductFolder(folder, create))
        return false;
    path = folder;
    return true;
}

bool GetLowIntegrityDataFolder(fs::path& path, bool create)
{
    fs::path folder;
    if (!QuerySpecialFolderPath(kCsidlLocalAppData, folder) || !AppendProductFolder(folder, create))
        return false;
    path = folder;
    return true;
}

bool GetDataFolderPath(bool lowIntegrity, fs::path& path, const char* subfolder, bool create)
{
    fs::path folder;
    if (!(lowIntegrity ? GetLowIntegrityDataFolder(folder, create) : GetCommonDataFolder(folder, create)))
        return false;
    // A null or empty subfolder yields the product folder itself; the subfolder is not created
    // here.
    if (subfolder && *subfolder)
        folder /= subfolder;
    if (!Fits(folder))
        return false;
    // path changes only on success.
    path = folder;
    return true;
}

int MigrateLowIntegrityFiles(const char* pattern, const char* subfolder)
{
    if (!pattern || !*pattern)
        return 0;
    fs::path source, destination;
    if (!GetLowIntegrityDataFolder(source, false))
        return 0;
    // An existing common folder is used; only when it is missing is it created.
    if (!GetCommonDataFolder(destination, false) && !GetCommonDataFolder(destination, true))
        return 0;
    return MoveMatchingFiles(source, destination, pattern, subfolder);
}

int MoveMatchingFiles(const fs::path& sourceFolder, const fs::path& destinationFolder, const char* pattern,
                      const char* subfolder)
{
    if (!pattern || !*pattern || sourceFolder.empty())
        return 0;
    fs::path source = sourceFolder;
    fs::path destination = destinationFolder;
    if (subfolder && *subfolder) {
        source /= subfolder;
        destination /= subfolder;
    }
    if (!DirectoryExists(source))
        return 0;
    std::error_code ec;
    // One folder on both sides: every file is already where it belongs.
    if (DirectoryExists(destination) && fs::equivalent(source, destination, ec))
        return 0;

    int moved = 0;
    bool destinationReady = false;
    // An error while listing ends the loop and returns what was moved so far.
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename();
        // Matching ignores case, and a leading dot in a name must be matched by a literal dot, so
        // "*.ini" skips hidden files.
        if (fnmatch(pattern, name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0)
            continue;
        // A link is never followed: it could carry a private file into the shared folder.
        std::error_code kind;
        if (!fs::is_regular_file(it->symlink_status(kind)) || kind)
            continue;
        // The destination is made only once a file qualifies, so a folder without matches creates
        // nothing.
        if (!destinationReady) {
            if (!DirectoryExists(destination) && !MakeFolder(destination))
                return moved;
            destinationReady = true;
        }
        fs::path target = destination / name;
        // Anything there, a link included, stays; so does a name that cannot be checked.
        std::error_code checked;
        if (fs::symlink_status(target, checked).type() != fs::file_type::not_found)
            continue;
        std::error_code copied;
        // With copy_options::none the copy fails if a target appeared meanwhile; a failed copy
        // leaves the source in place.
        if (!fs::copy_file(it->path(), target, fs::copy_options::none, copied) || copied)
            continue;
        // Nothing holds the source open across a restart here, so it goes now.
        std::error_code removed;
        // A failed remove still counts the file, since its copy now exists in the destination.
        fs::remove(it->path(), removed);
        ++moved;
    }
    return moved;
}

} // namespace common
