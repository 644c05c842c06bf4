// Temporary documents, copying and moving saved documents, output files and
// the save dialog's rules.
#include "viewer_control/viewer_files.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "resources/string_ids.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace fs = std::filesystem;

namespace {

// Callers clear errno before calls that may fail without setting it, such as the stream write or
// the replacement file's Open and Commit, so that a stale value is not reported and such a failure
// falls back to EIO.
int LastError(int fallback = EIO)
{
    return errno != 0 ? errno : fallback;
}

// The mode a new file of the user gets: 0666 less the process's umask, read
// without changing it (umask(2) would, for every thread at once).
mode_t OrdinaryFileMode()
{
    std::string status;
    // The status file is read up to 64 KiB. Its "Umask:" line holds an octal value such as "0022",
    // which gives 0666 & ~0022 = 0644. The offset of 7 skips "\nUmask:", and at most 8 characters
    // are trimmed and parsed.
    if (platform::ReadWholeFile("/proc/self/status", status, 1u << 16)) {
        const std::size_t at = status.find("\nUmask:");
        if (at != std::string::npos) {
            std::string_view rest = platform::ascii::TrimBlanks(std::string_view(status).substr(at + 7, 8));
            unsigned mask = 0;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), mask, 8);
            // A parse failure or a mask above 0777 falls through to the fixed default.
            if (ec == std::errc() && mask <= 0777)
                return static_cast<mode_t>(0666 & ~mask);
        }
    }
    // This is the mode a umask of 022 would give, used when the status file cannot be read or has
    // no Umask line.
    return 0644;
}

// The mode the destination is to have: that of the regular file it replaces,
// else the ordinary one.
mode_t DestinationMode(const std::string& destination)
{
    struct stat info {};
    // All permission bits are kept, setuid, setgid and sticky included. A missing destination, or
    // one that is not a regular file, gets the ordinary mode.
    if (::stat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return OrdinaryFileMode();
}

// Device and inode are compared, so two different spellings of one file, or two paths that reach
// it through links, count as the same. If either stat fails, the answer is false.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int CopyThroughReplacement(const std::string& source, const std::string& destination)
{
    const int input = platform::OpenForReading(source);
    if (input < 0)
        return LastError();
    platform::ReplacementFile output;
    std::string error;
    errno = 0;
    // If Open fails, the source descriptor is closed and the error returned before anything is
    // written.
    if (!output.Open(destination, error)) {
        const int code = LastError();
        ::close(input);
        return code;
    }
    char buffer[64 * 1024];
    for (;;) {
        // A read of 0 ends the copy. EINTR retries the read, and any other read error stops the
        // copy before Commit.
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = LastError();
            ::close(input);
            return code;
        }
        errno = 0;
        // A short fwrite counts as a failure.
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), output.Stream()) != static_cast<std::size_t>(got)) {
            const int code = LastError();
            ::close(input);
            return code;
        }
    }
    ::close(input);
    errno = 0;
    // Commit's result decides the outcome: 0 only when it succeeds.
    if (!output.Commit(error))
        return LastError();
    return 0;
}

std::string_view FileNameOf(std::string_view path)
{
    // For a path ending in "/", the name is empty.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The chosen file lies (directly or deeper) in `folder`.
bool LiesIn(const fs::path& folder, const std::string& chosenPath)
{
    // An empty path, which the header gives as a cancelled dialog, lies in no folder.
    if (chosenPath.empty())
        return false;
    // After normalizing, "/a/b/" has no file name, so its parent "/a/b" stands for it. A trailing
    // slash then never adds an empty element to the comparison.
    auto withoutTrailingSlash = [](fs::path path) {
        path = path.lexically_normal();
        return path.has_filename() ? path : path.parent_path();
    };
    const fs::path parent = withoutTrailingSlash(fs::path(chosenPath).parent_path());
    const fs::path base = withoutTrailingSlash(folder);
    auto p = parent.begin();
    // This is a lexical prefix test, element by element, with no links resolved. For base
    // "/h/Velmora", the parent "/h/Velmora/Samples" matches, while "/h" runs out first and fails.
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (p == parent.end() || *p != *b)
            return false;
    }
    return true;
}

} // namespace

int PrivateTempFolder(const fs::path& base, fs::path& folder)
{
    // The folder name ends in the effective user id, for example "velmora-viewer-1000".
    folder = base / (std::string(kTempFolderPrefix) + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return LastError();
    // With O_NOFOLLOW a link fails with ELOOP, and O_DIRECTORY makes a non-folder fail with
    // ENOTDIR. Both become EACCES.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? EACCES : LastError();
    struct stat info {};
    int code = 0;
    // The checks run on the opened descriptor, so they describe the same object that was opened,
    // not whatever the name points to later.
    if (::fstat(fd, &info) != 0)
        code = LastError();
    else if (info.st_uid != ::geteuid())
        code = EACCES;
    else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0)
        code = LastError();
    ::close(fd);
    return code;
}

std::string TempFileName(uint32_t number)
{
    char hex[16];
    // The digits are lowercase hex with no prefix, so 255 gives "tff.mtd". The 16 characters hold
    // any 32-bit value.
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, number, 16);
    return std::string(kTempNamePrefix) + std::string(hex, end) + kTempNameSuffix;
}

int CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t number, const fs::path& base)
{
    handle = kInvalidFile;
    fs::path folder;
    const int folderCode = PrivateTempFolder(base.empty() ? platform::Environment::Current().Temp() : base, folder);
    if (folderCode != 0)
        return folderCode;
    int code = EEXIST;
    // O_EXCL makes a taken name fail with EEXIST. The number then grows by 13, wrapping as
    // unsigned: starting at 5, the names tried are t5.mtd, t12.mtd and t1f.mtd.
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt, number += kTempNameStep) {
        const fs::path candidate = folder / TempFileName(number);
        // The path is set before the open, so on any return it holds the last name tried.
        path.Set(candidate.string());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            handle = fd;
            return 0;
        }
        code = LastError();
        // Any error other than EEXIST ends the search at once. Once every attempt is used up,
        // EEXIST is returned.
        if (code != EEXIST)
            return code;
    }
    return code;
}

int CopyOrMoveFile(const std::string& source, const std::string& destination, bool move)
{
    if (source.empty() || destination.empty())
        return ENOENT;
    // Nothing is copied or renamed, so the file keeps its own mode.
    if (SameFile(source, destination))
        return 0;
    // The mode is read before the rename, which would replace the file it comes from.
    const mode_t mode = DestinationMode(destination);
    if (move) {
        // O_NOFOLLOW refuses a link as the source, and O_NONBLOCK keeps a FIFO from blocking the
        // open. Anything that is not a regular file answers EINVAL.
        const int input = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (input < 0)
            return LastError();
        struct stat info {};
        if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(input);
            return EINVAL;
        }
        ::fchmod(input, mode);
        ::close(input);
        // The mode was set on the source beforehand, so the renamed file carries it. The result of
        // fchmod is not checked.
        if (::rename(source.c_str(), destination.c_str()) == 0)
            return 0;
        // Only EXDEV, a rename across file systems, goes on to the copy. Other rename errors are
        // returned as they are.
        if (errno != EXDEV)
            return LastError();
    }
    // Another file system (or a copy): written beside the destination and
    // renamed over it once complete.
    const int code = CopyThroughReplacement(source, destination);
    if (code != 0)
        return code;
    // The document is saved; a source that cannot be removed is no failure of the save.
    if (move)
        ::unlink(source.c_str());
    return 0;
}

int CreateOutputFile(const std::string& path, FileHandle& handle)
{
    handle = kInvalidFile;
    // Not blocking on a pipe; the kind is checked before anything is cut.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    struct stat info {};
    // A pipe, device or folder is closed again as EINVAL, untouched.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    // Truncation happens only after the kind check. Clearing the status flags drops O_NONBLOCK, so
    // later writes block as usual.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        const int code = LastError();
        ::close(fd);
        return code;
    }
    handle = fd;
    return 0;
}

int WriteToFile(FileHandle handle, const void* data, std::size_t count)
{
    if (handle < 0)
        return EBADF;
    const char* bytes = static_cast<const char*>(data);
    // Partial writes advance through the buffer, and EINTR retries the same bytes.
    while (count > 0) {
        const ssize_t written = ::write(handle, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

int RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

int CloseFile(FileHandle handle)
{
    if (handle < 0)
        return 0;
    return ::close(handle) == 0 ? 0 : LastError();
}

// ---------------------------------------------------------------- save dialog

bool IsGuitarProductNumber(std::string_view productNumber)
{
    // The test ignores case, so "GT12" and "gt-x" both count.
    return platform::ascii::StartsWithNoCase(productNumber, "gt");
}

SaveDialogPlan PlanSaveDialog(bool sample, int remember, const std::string& rememberedFolder, bool guitarProduct,
                              bool guitarDocument, const platform::Environment& environment)
{
    SaveDialogPlan plan;
    if (guitarProduct) {
        plan.types = {kGuitarFileType, kScoreFileType, kAllFilesType};
        plan.defaultExtension = "fsx";
    } else {
        plan.types = {kScoreFileType, kAllFilesType};
        plan.defaultExtension = "mtd";
    }
    // The title depends on the page table's flag, while the file types depend on the product
    // number.
    if (guitarDocument)
        plan.titleId = sample ? platform::kIdsSaveGuitarSampleTitle : platform::kIdsSaveGuitarPurchasedTitle;
    else
        plan.titleId = sample ? platform::kIdsSaveSampleTitle : platform::kIdsSavePurchasedTitle;

    // A remembered folder wins and nothing is made. Otherwise the place below the documents folder
    // is used: "Velmora", plus "Velmora/Samples" for a sample.
    if (remember == 1 && !rememberedFolder.empty()) {
        plan.offeredFolder = rememberedFolder;
        plan.always = true;
    } else if (!environment.Documents().empty()) {
        fs::path folder = environment.Documents() / kSaveFolderName;
        std::vector<fs::path> wanted{folder};
        if (sample)
            wanted.push_back(folder / kSampleFolderName);
        bool ready = true;
        for (const fs::path& each : wanted) {
            // Folders made here are recorded, outer first, so that FinishSaveDialog can remove
            // them again.
            if (::mkdir(each.c_str(), 0777) == 0) {
                plan.madeFolders.push_back(each);
                continue;
            }
            std::error_code ec;
            // An existing folder is accepted. A non-folder in the way, or any other mkdir error,
            // leaves no offered folder; folders already made stay recorded.
            if (errno != EEXIST || !fs::is_directory(each, ec)) {
                ready = false;
                break;
            }
        }
        if (ready) {
            // The innermost folder is offered, which is Samples for a sample.
            plan.offeredFolder = wanted.back();
            plan.always = true;
        }
    }
    // The dialog starts in the offered folder, else on the desktop, else where it chooses itself.
    if (!plan.offeredFolder.empty())
        plan.startFolder = plan.offeredFolder;
    else if (!environment.Desktop().empty())
        plan.startFolder = environment.Desktop();
    return plan;
}

int FinishSaveDialog(const SaveDialogPlan& plan, const std::string& chosenPath, bool always, bool changed)
{
    // Innermost first: the samples folder, then the one above it.
    for (auto it = plan.madeFolders.rbegin(); it != plan.madeFolders.rend(); ++it) {
        // rmdir removes only an empty folder: one the user filled stays.
        if (LiesIn(*it, chosenPath) || ::rmdir(it->c_str()) != 0) {
            // The first folder that is kept stops the loop, so the folders around it, which
            // contain it, are kept too.
            changed = true;
            break;
        }
    }
    // For example, if nothing changed and every made folder was removed, the result is 2. If a
    // folder stayed and `always` is true, the result is 1.
    return changed ? (always ? 1 : 0) : 2;
}

std::size_t FileNameOffset(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/a/b.mtd" gives 3, and a path without "/" gives 0.
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string WithDefaultExtension(const std::string& path, std::string_view extension)
{
    const std::string_view name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    // An extension counts only when the dot is neither first nor last. "song" becomes "song.mtd"
    // and "song." becomes "song.mtd", while ".mtd" becomes ".mtd.mtd". An empty file name is left
    // as it is.
    if (extension.empty() || name.empty() || (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()))
        return path;
    std::string result = path;
    if (result.back() != '.')
        result += '.';
    result += extension;
    return result;
}

AlwaysBoxState AlwaysBoxFor(const fs::path& currentFolder, const fs::path& offeredFolder, const fs::path& desktopFolder)
{
    AlwaysBoxState state;
    // Both fields stay false.
    if (currentFolder.empty())
        return state;
    const fs::path current = currentFolder.lexically_normal();
    // The comparison is lexical, with no links resolved, and an empty folder never matches.
    auto same = [&](const fs::path& other) {
        if (other.empty())
            return false;
        fs::path a = current, b = other.lexically_normal();
        // "/x/" and "/x" are one folder.
        if (!a.has_filename())
            a = a.parent_path();
        if (!b.has_filename())
            b = b.parent_path();
        return a == b;
    };
    state.checked = same(offeredFolder);
    // When the desktop folder is unknown, the box is disabled even if it is checked.
    state.enabled = !desktopFolder.empty() && !same(desktopFolder);
    return state;
}

} // namespace viewer
