// Writing the download log.
#include "viewer_control/download_log.h"

#include "common/data_folders.h"
#include "viewer_control/report_values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace viewer {
namespace {

// Loops because write may place fewer bytes than asked. EINTR retries the same bytes, and a zero
// or failed write ends with false so the loop cannot spin.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<std::string> FormatDownloadLogLine(int32_t kind, int64_t unixSeconds, std::string_view path)
{
    // The kind indexes kDownloadLogKinds, so only 0 to 3 are accepted.
    if (kind < 0 || kind > 3 || path.empty())
        return std::nullopt;
    if (path.find_first_of("\r\n\t\"") != std::string_view::npos)
        return std::nullopt;
    std::string line = common::kDownloadLogKinds[kind];
    line += common::kDownloadLogSeparator;
    line += IsoTime::Format(unixSeconds);
    line += common::kDownloadLogSeparator;
    line += common::kDownloadLogPathQuote;
    line += path;
    line += common::kDownloadLogPathQuote;
    return line;
}

bool AppendDownloadLogLine(std::string_view line, const char* fileName, const char* header)
{
    if (!fileName || !*fileName || line.find_first_of("\r\n") != std::string_view::npos)
        return false;
    std::filesystem::path path;
    if (!common::GetDataFolderPath(true, path, fileName, true))
        return false;
    bool created = true;
    // With O_EXCL only the call that creates the file writes the header. O_NOFOLLOW makes the open
    // fail when the name is a symbolic link.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        // The existing file is opened without O_CREAT. O_NONBLOCK keeps the open from hanging when
        // the name is a FIFO with no reader.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0)
        return false;
    struct stat status {};
    // Checked on the open descriptor. A file that is not regular is closed without being written.
    bool good = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // One write per line: appends of several controls never interleave.
    std::string text;
    if (created && header)
        text = std::string(header) + "\r\n";
    text += line;
    text += "\r\n";
    good = good && WriteAll(fd, text);
    // Close runs even after a failed check or write. A failed close also makes the result false.
    return ::close(fd) == 0 && good;
}

} // namespace viewer
