/*
 * Makes the program's bundled fonts available from resource bytes that a FontResources callback
 * supplies, with each resource size-checked by FontResource. FontInstaller::Install takes each
 * font in turn: if IsFontUsable already accepts it, nothing more is done; otherwise it tries a
 * file in the data folder, the program folder or that folder's parent, and failing that writes the
 * resource and adds the written file through the platform font system. Temporary files are tracked
 * in temporaryFiles_ and taken out of the font system and deleted when the installer is destroyed.
 * The free functions copy a font into the user's fonts folder and remove copies, but only while a
 * file still holds exactly the resource's bytes.
 */
#include "score/fonts/fontfiles.h"

#include "platform/environment.h"
#include "platform/gfx/fontsystem.h"
#include "score/fonts/fonttable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace score {

namespace fs = std::filesystem;

namespace {

// The same folder AddInstalledFont in fonttable.cpp searches first, so files written here are
// found there on later runs.
fs::path DataFontsFolder()
{
    return platform::Environment::Current().DataHome() / kProductDataFolder / kFontsFolder;
}

// Any filesystem error, such as a missing path or denied access, reads as false instead of
// throwing.
bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// write may accept fewer bytes than asked, so this loops until all are written; EINTR retries, and
// a zero-byte write fails rather than spinning forever.
bool WriteAll(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a new file, failing when one exists; a failed write leaves nothing.
bool WriteNewFile(const fs::path& path, std::span<const uint8_t> bytes)
{
    // O_EXCL makes the open fail when the file exists, so an existing file is never overwritten;
    // InstallFontToWindows relies on this failure to treat an existing file as installed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    // A failing close counts as a failed write, because close can report an error from data
    // written earlier.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return ok;
}

// Returns an empty span when there is no callback, the resource is empty, or it is
// kMaxFontResourceSize bytes or larger; every caller treats empty as "no font". `index` is not
// checked here, so callers must pass 0 to kProgramFontCount - 1.
std::span<const uint8_t> FontResource(const FontResources& resources, int index)
{
    if (!resources)
        return {};
    std::span<const uint8_t> bytes = resources(kProgramFonts[index].resourceName);
    if (bytes.empty() || bytes.size() >= kMaxFontResourceSize)
        return {};
    return bytes;
}

} // namespace

// Each font leaves the font system before its file is deleted.
FontInstaller::~FontInstaller()
{
    for (const fs::path& file : temporaryFiles_) {
        platform::gfx::RemoveApplicationFont(file);
        std::error_code ec;
        fs::remove(file, ec);
    }
}

bool FontInstaller::WriteFromResource(const FontResources& resources, int index, fs::path* written)
{
    std::span<const uint8_t> bytes = FontResource(resources, index);
    if (bytes.empty())
        return false;
    std::error_code ec;
    fs::path folder = DataFontsFolder();
    // Errors are ignored here; a folder that could not be made shows up as a failed open in
    // WriteNewFile.
    fs::create_directories(folder, ec);
    fs::path target = folder / kProgramFonts[index].fileName;
    if (WriteNewFile(target, bytes)) {
        *written = target;
        return true;
    }
    // Last resort: a temporary file that lives as long as this installer.
    fs::path temp = platform::Environment::Current().Temp();
    fs::create_directories(temp, ec);
    std::string pattern = (temp / (std::string(kTemporaryFontPrefix) + "XXXXXX")).string();
    // mkstemp replaces the six X's in place and creates a uniquely named file exclusively, so
    // afterwards `pattern` holds the real path.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        fs::remove(pattern, ec);
        return false;
    }
    temporaryFiles_.push_back(pattern);
    *written = temporaryFiles_.back();
    return true;
}

bool FontInstaller::Install(const FontResources& resources, const fs::path& programFolder, bool all)
{
    bool result = false;
    // With `all` the loop covers every index up to kProgramFontCount - 1; otherwise it covers
    // index 0 only.
    int last = all ? kProgramFontCount - 1 : 0;
    for (int i = 0; i <= last; ++i) {
        const ProgramFont& font = kProgramFonts[i];
        status_ = i;
        if (!IsFontUsable(font.face)) {
            bool added = false;
            // Search order is data folder, program folder, then its parent; an empty programFolder
            // is skipped, and so is its parent, which is also empty.
            for (const fs::path& folder : {DataFontsFolder(), programFolder, programFolder.parent_path()}) {
                if (folder.empty())
                    continue;
                fs::path candidate = folder / font.fileName;
                if (IsFile(candidate)) {
                    // A file that fails to add does not end the search; the next folder is tried.
                    added = platform::gfx::AddApplicationFont(candidate);
                    if (added)
                        break;
                }
            }
            if (!added) {
                fs::path written;
                if (!WriteFromResource(resources, i, &written)) {
                    status_ = -1;
                } else {
                    status_ = 0;
                    if (!platform::gfx::AddApplicationFont(written)) {
                        status_ = -1;
                        // Only a temporary file is deleted when adding fails; a file in the data
                        // folder stays for a later run.
                        if (!temporaryFiles_.empty() && written == temporaryFiles_.back()) {
                            std::error_code ec;
                            fs::remove(written, ec);
                            temporaryFiles_.pop_back();
                        }
                    }
                }
            }
        }
        // A font marked -1 just above does not count even if it is usable; any single usable font
        // makes the result true.
        if (status_ != -1 && IsFontUsable(font.face))
            result = true;
    }
    return result;
}

bool InstallFontToWindows(const FontResources& resources, int index)
{
    if (index < 0 || index >= kProgramFontCount)
        return false;
    fs::path folder = platform::Environment::Current().Fonts();
    // Also rejects a fonts folder path of kMaxFontsFolderPath characters or more.
    if (folder.empty() || folder.string().size() >= kMaxFontsFolderPath)
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path target = folder / kProgramFonts[index].fileName;
    std::span<const uint8_t> bytes = FontResource(resources, index);
    // On a second call after a successful install, WriteNewFile fails on the existing file and
    // IsFile returns true without adding it again.
    if (bytes.empty() || !WriteNewFile(target, bytes))
        return IsFile(target); // already installed
    // The user's fonts folder is fontconfig's; make this process see the new file now.
    return platform::gfx::AddApplicationFont(target);
}

namespace {

// Removes `target` while it holds exactly `bytes`; true when it went.
bool RemoveIfSameBytes(const fs::path& target, std::span<const uint8_t> bytes)
{
    // An empty resource matches nothing, so no file is removed.
    if (bytes.empty())
        return false;
    // O_NOFOLLOW refuses a symbolic link as the final component, and O_NONBLOCK keeps the open
    // from waiting on a FIFO.
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte more than the resource shows that a file is longer: for a 1000-byte resource, a
    // 1200-byte file fills all 1001 bytes, so `have` is 1001 and the comparison fails.
    std::vector<uint8_t> held(bytes.size() + 1);
    size_t have = 0;
    for (;;) {
        const ssize_t got = ::read(fd, held.data() + have, held.size() - have);
        if (got <= 0)
            break;
        have += static_cast<size_t>(got);
        if (have == held.size())
            break;
    }
    ::close(fd);
    if (have != bytes.size() || !std::equal(bytes.begin(), bytes.end(), held.begin()))
        return false;
    std::error_code error;
    // False when removal fails or the file is already gone.
    return fs::remove(target, error);
}

} // namespace

bool RemoveInstalledFont(const FontResources& resources, int index)
{
    if (index < 0 || index >= kProgramFontCount)
        return false;
    const fs::path folder = platform::Environment::Current().Fonts();
    if (folder.empty())
        return false;
    return RemoveIfSameBytes(folder / kProgramFonts[index].fileName, FontResource(resources, index));
}

void RemoveDataFolderFonts(const FontResources& resources)
{
    const fs::path folder = DataFontsFolder();
    for (int index = 0; index < kProgramFontCount; ++index)
        RemoveIfSameBytes(folder / kProgramFonts[index].fileName, FontResource(resources, index));
    // The folders go once nothing else is in them.
    std::error_code error;
    // Removing a directory fails while it has entries, so the fonts folder goes only when empty,
    // and its parent only after it.
    if (fs::remove(folder, error))
        fs::remove(folder.parent_path(), error);
}

} // namespace score
