// The score-file test shared by the library's scans and its downloads.
#include "library/score_file_check.h"

#include "platform/file_access.h"
#include "score/mtdfile.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <vector>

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
        ReadFromStream(header, sizeof header, stream) == static_cast<int32_t>(sizeof header)) {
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
            std::fseek(stream, 0, SEEK_SET) == 0) {
            // A file of ordinary size is read in one piece, so the reader
            // and its decompressor work from memory rather than a byte at a
            // time through the stream.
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
    }
    std::fclose(stream);
    return valid;
}
