// The score-file test shared by the library's scans and its downloads.
#include "library/score_file_check.h"

#include "score/mtdfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int32_t ReadFromDescriptor(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    const int fd = *static_cast<int*>(context);
    auto* out = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

} // namespace

bool ValidateScoreFile(MtdFile& score, const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool valid = false;
    struct stat info;
    unsigned char header[8];
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kMinScoreFileBytes &&
        ReadFromDescriptor(header, sizeof header, &fd) == static_cast<int32_t>(sizeof header)) {
        uint64_t declared = 0;
        if (std::memcmp(header, "RIFF", 4) == 0)
            declared = uint64_t(header[4]) | uint64_t(header[5]) << 8 | uint64_t(header[6]) << 16 |
                       uint64_t(header[7]) << 24;
        else if (std::memcmp(header, "RIFX", 4) == 0)
            declared = uint64_t(header[7]) | uint64_t(header[6]) << 8 | uint64_t(header[5]) << 16 |
                       uint64_t(header[4]) << 24;
        else
            declared = UINT64_MAX;
        if (declared != UINT64_MAX && declared + 8 <= static_cast<uint64_t>(info.st_size) &&
            ::lseek(fd, 0, SEEK_SET) == 0)
            valid = score.Read(ReadFromDescriptor, &fd) == kMtdOk;
    }
    ::close(fd);
    return valid;
}
