// File and folder routines on POSIX calls.
#include "common/file_routines.h"

#include "common/file_names.h"
#include "platform/registry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace common {

namespace {

// Guards chooser. SetFolderChooser replaces it under the lock, and BrowseForFolder only copies it
// under the lock, so the dialog runs with the mutex released and may itself install another
// chooser.
std::mutex chooserMutex;
FolderChooser chooser;

} // namespace

// Records the position before reading so that, after reading a whole block, it can seek back to
// just past the line end. Example with an 8-byte buffer over "ab\r\ncd": 6 bytes are read and the
// CR at index 2 is followed by LF, so next is 4. The buffer then holds "ab", *length is 2 and the
// file is left at "cd".
bool ReadLineFromFile(int fd, char* buffer, std::size_t bufferSize, std::size_t* length)
{
    if (!buffer || fd < 0 || bufferSize < 2)
        return false;
    off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    std::size_t capacity = bufferSize - 1;
    ssize_t got;
    do {
        // A read interrupted by a signal is retried, and zero bytes read means the end of the
        // file.
        got = ::read(fd, buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    std::size_t count = static_cast<std::size_t>(got);
    std::size_t end = 0;
    while (end < count && buffer[end] != '\r' && buffer[end] != '\n')
        ++end;
    if (end < count) {
        std::size_t next = end + 1;
        if (buffer[end] == '\r' && next < count && buffer[next] == '\n')
            ++next;
        buffer[end] = '\0';
        if (::lseek(fd, start + static_cast<off_t>(next), SEEK_SET) < 0)
            return false;
    } else {
        // No line end in the block: capacity left room for this terminator at index count, and
        // *length below becomes count.
        buffer[count] = '\0';
    }
    if (length)
        *length = end;
    return true;
}

bool IsFolderWritable(const fs::path& folder)
{
    if (!IsFolder(folder))
        return false;
    // mkostemp fills the six X characters with a unique name and creates the file exclusively;
    // O_CLOEXEC keeps the descriptor from passing to programs the process starts.
    std::string pattern = (folder / (std::string(file_names::kWritableProbePrefix) + "XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The probe is unlinked whatever the write did, and only a full write followed by a successful
    // close counts.
    ssize_t written = ::write(fd, "TEST", 4);
    bool closed = ::close(fd) == 0;
    ::unlink(pattern.c_str());
    return written == 4 && closed;
}

bool IsSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (a.empty() || b.empty() || !fs::exists(a, ec) || !fs::exists(b, ec))
        return false;
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

bool IsFolder(const char* path)
{
    return path && *path && IsFolder(fs::path(path));
}

bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool IsEventSignaled(SyncEvent& event)
{
    return event.IsSet();
}

bool IsAppearanceSchemeUnnamed()
{
    platform::RegKey key;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, "Control Panel\\Appearance", platform::RegAccess::Read,
                               key) != platform::kRegSuccess)
        return false;
    std::vector<std::uint8_t> data;
    return key.QueryValue("Current", nullptr, &data) == platform::kRegSuccess && data.size() < 2;
}

void SetFolderChooser(FolderChooser newChooser)
{
    std::lock_guard lock(chooserMutex);
    chooser = std::move(newChooser);
}

bool BrowseForFolder(wxWindow* owner, fs::path& folder, const std::string& title)
{
    FolderChooser current;
    {
        std::lock_guard lock(chooserMutex);
        current = chooser;
    }
    // Works on a copy so that `folder` keeps its value when no chooser is installed, when the
    // chooser declines, or when it returns an empty path.
    fs::path chosen = folder;
    if (!current || !current(owner, chosen, title) || chosen.empty())
        return false;
    folder = chosen;
    return true;
}

} // namespace common
