// The score-file test shared by the library's scans and its downloads.
#include "library/score_file_check.h"

#include "platform/file_access.h"
#include "score/document/mtdfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace library {

using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::ReadFromSeekableSource;
using score::SeekableSource;
using score::kMtdOk;

namespace {

// The reader asks for a few bytes at a time: the stream's buffer saves a
// system call for each.
int32_t ReadFromStream(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(context)));
}

// Larger files are read through the stream.
constexpr uint64_t kWholeReadBytes = 16u << 20;

// The size the container header declares, header included; 0 for a file
// that is no container or declares more than `fileSize`.
uint64_t DeclaredContainerBytes(const unsigned char (&header)[8], uint64_t fileSize)
{
    uint64_t declared = 0;
    if (std::memcmp(header, "RIFF", 4) == 0)
        declared = uint64_t(header[4]) | uint64_t(header[5]) << 8 | uint64_t(header[6]) << 16 |
                   uint64_t(header[7]) << 24;
    else if (std::memcmp(header, "RIFX", 4) == 0)
        declared = uint64_t(header[7]) | uint64_t(header[6]) << 8 | uint64_t(header[5]) << 16 |
                   uint64_t(header[4]) << 24;
    else
        return 0;
    return declared + 8 <= fileSize ? declared + 8 : 0;
}

// A file read at positions through one block of buffer: the description
// lies in the file's first block or two, and the pages between are passed
// over without a read.
struct FileWindow {
    int fd = -1;
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t bufferStart = 0;
    size_t bufferLength = 0;
    uint8_t buffer[8192];
};

ssize_t ReadAt(int fd, void* buffer, size_t count, uint64_t position)
{
    ssize_t got;
    do
        got = ::pread(fd, buffer, count, static_cast<off_t>(position));
    while (got < 0 && errno == EINTR);
    return got;
}

int32_t ReadFromWindow(void* buffer, int32_t count, void* context)
{
    auto& file = *static_cast<FileWindow*>(context);
    if (count <= 0 || file.position >= file.size)
        return 0;
    auto* target = static_cast<uint8_t*>(buffer);
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), file.size - file.position));
    size_t done = 0;
    while (done < wanted) {
        if (file.position >= file.bufferStart && file.position < file.bufferStart + file.bufferLength) {
            const size_t offset = static_cast<size_t>(file.position - file.bufferStart);
            const size_t n = std::min(wanted - done, file.bufferLength - offset);
            std::memcpy(target + done, file.buffer + offset, n);
            done += n;
            file.position += n;
            continue;
        }
        if (wanted - done >= sizeof file.buffer) {
            const ssize_t got = ReadAt(file.fd, target + done, wanted - done, file.position);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
            file.position += static_cast<uint64_t>(got);
            continue;
        }
        const ssize_t got = ReadAt(file.fd, file.buffer, sizeof file.buffer, file.position);
        if (got <= 0)
            break;
        file.bufferStart = file.position;
        file.bufferLength = static_cast<size_t>(got);
    }
    return static_cast<int32_t>(done);
}

int32_t SkipInWindow(int32_t count, void* context)
{
    auto& file = *static_cast<FileWindow*>(context);
    if (count <= 0)
        return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), file.size - std::min(file.position, file.size));
    file.position += n;
    return count - static_cast<int32_t>(n);
}

} // namespace

bool ValidateScoreFile(MtdFile& score, const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    // Scans meet FIFOs and devices with score names: a plain open would wait
    // on them for ever.
    std::FILE* stream = platform::OpenStreamForReading(path);
    if (!stream)
        return false;
    bool valid = false;
    struct stat info;
    unsigned char header[8];
    if (::fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kMinScoreFileBytes &&
        ReadFromStream(header, sizeof header, stream) == static_cast<int32_t>(sizeof header) &&
        DeclaredContainerBytes(header, static_cast<uint64_t>(info.st_size)) != 0 &&
        std::fseek(stream, 0, SEEK_SET) == 0) {
        // A file of ordinary size is read in one piece, so the reader and its
        // decompressor work from memory rather than a byte at a time through
        // the stream.
        std::vector<uint8_t> bytes;
        if (static_cast<uint64_t>(info.st_size) <= kWholeReadBytes) {
            bytes.resize(static_cast<size_t>(info.st_size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
            MemorySource source{bytes.data(), bytes.size()};
            valid = score.Read(ReadFromMemorySource, &source) == kMtdOk;
        } else {
            valid = score.Read(ReadFromStream, stream) == kMtdOk;
        }
    }
    std::fclose(stream);
    return valid;
}

bool ReadScoreFileDescription(MtdFile& score, const std::filesystem::path& path, bool* firstPage)
{
    if (firstPage)
        *firstPage = false;
    if (path.empty())
        return false;
    FileWindow file;
    file.fd = platform::OpenForReading(path);
    if (file.fd < 0)
        return false;
    bool valid = false;
    struct stat info;
    unsigned char header[8];
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kMinScoreFileBytes) {
        file.size = static_cast<uint64_t>(info.st_size);
        if (ReadFromWindow(header, sizeof header, &file) == static_cast<int32_t>(sizeof header) &&
            DeclaredContainerBytes(header, file.size) != 0) {
            file.position = 0;
            SeekableSource source{ReadFromWindow, SkipInWindow, &file};
            valid = score.ReadDescription(ReadFromSeekableSource, &source, firstPage) == kMtdOk;
        }
    }
    ::close(file.fd);
    return valid;
}

} // namespace library
