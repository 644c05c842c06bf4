// Finding, reading, writing and removing the user-settings record.
#include "app/user_settings_trailer.h"

#include "platform/file_access.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// Finds, reads, writes and removes a settings record kept after a RIFF or RIFX container. It scans
// the file's last 1024 bytes for one of two markers followed by a size field. FindUserSettings is
// the step every operation shares, and TrailerSearch decides which sizes it accepts. Each public
// call opens its own descriptor, which FileDescriptor closes on every return path. Record offsets:
// the marker fills bytes 0–15 and the 32-bit size sits at 16. Programs run from 20 to 276, which
// is layout 1's size. Layout 2 adds 256 bytes of recording text, the CD identity at 532, the track
// at 536 and the transposition at 538, ending at 540.
constexpr size_t kSizeFieldOffset = 16;
constexpr size_t kProgramsOffset = 20;
constexpr size_t kRecordingOffset = 276;
constexpr size_t kCdIdentityOffset = 532;
constexpr size_t kCdTrackOffset = 536;
constexpr size_t kTranspositionOffset = 538;

// Owns one descriptor and closes it when it leaves scope. A negative value marks a failed open and
// is never closed. Copying is deleted, so the descriptor cannot be closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_;
};

uint32_t ReadLe32(const uint8_t* bytes)
{
    // Byte 0 is the lowest, so the bytes 14 02 00 00 read as 0x214, that is 532.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void WriteLe32(uint8_t* bytes, uint32_t value)
{
    // Writes the lowest byte first, so a value written here reads back unchanged through ReadLe32.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteLe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

bool ReadAll(int fd, uint8_t* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        // pread reads at an absolute offset and leaves the file position alone. Short reads loop
        // until the count is met.
        ssize_t got = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        // End of file (0) or an error fails the whole read, so a request reaching past the end
        // returns false.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

uint64_t FileSize(int fd)
{
    struct stat info {};
    // A failed fstat gives size 0, which FindUserSettings treats as too small to hold a record.
    if (fstat(fd, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool Accepted(uint32_t size, TrailerSearch search)
{
    if (size == kTrailerLayout1Size || size == kTrailerLayout2Size)
        return true;
    // A size field above 540 counts only when removing, so removal also cuts off records that
    // reading and writing ignore.
    return search == TrailerSearch::kRemove && size > kTrailerLayout2Size;
}

} // namespace

std::optional<uint64_t> ContainerEnd(int fd)
{
    uint8_t header[8];
    if (!ReadAll(fd, header, sizeof header, 0))
        return std::nullopt;
    uint32_t size;
    // RIFF stores its size little-endian and RIFX big-endian. Either size counts the bytes after
    // the 8-byte header.
    if (std::memcmp(header, "RIFF", 4) == 0)
        size = ReadLe32(header + 4);
    else if (std::memcmp(header, "RIFX", 4) == 0)
        size = uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 | uint32_t(header[6]) << 8 | header[7];
    else
        return std::nullopt;
    // The sum is taken in 64 bits, so a size of 0xFFFFFFFF plus 8 does not wrap.
    return uint64_t{size} + 8;
}

std::optional<TrailerLocation> FindUserSettings(int fd, uint64_t fileSize, TrailerSearch search)
{
    // A record is only searched for in files of at least 1025 bytes.
    if (fileSize <= kTrailerWindow)
        return std::nullopt;
    // Bytes inside the container are score data, whatever they look like.
    std::optional<uint64_t> containerEnd = ContainerEnd(fd);
    if (!containerEnd)
        return std::nullopt;
    std::array<uint8_t, kTrailerWindow> window{};
    const uint64_t windowStart = fileSize - kTrailerWindow;
    if (!ReadAll(fd, window.data(), window.size(), windowStart))
        return std::nullopt;
    // Scans forward from the window's start, and the first accepted candidate wins. The last tried
    // offset is 748, where 276 bytes still fit.
    for (size_t offset = 0; offset + kTrailerLayout1Size <= kTrailerWindow; ++offset) {
        // A cheap first-byte test runs before the full marker compare.
        if (window[offset] != 'M' || windowStart + offset < *containerEnd)
            continue;
        if (std::memcmp(&window[offset], kTrailerMarker1, kTrailerMarkerSize) != 0 &&
            std::memcmp(&window[offset], kTrailerMarker2, kTrailerMarkerSize) != 0)
            continue;
        const uint32_t size = ReadLe32(&window[offset + kSizeFieldOffset]);
        // A layout-2 record at window offset 500 ends at 1040. The reader skips it, but writing
        // and removal still find it.
        if (!Accepted(size, search))
            continue;
        // A reader only takes a record whose bytes all lie in the window.
        if (search == TrailerSearch::kRead && offset + size > kTrailerWindow)
            continue;
        return TrailerLocation{windowStart + offset, size};
    }
    return std::nullopt;
}

std::optional<UserSettingsRecord> ReadUserSettingsRecord(const std::filesystem::path& path)
{
    FileDescriptor file(platform::OpenForReading(path));
    if (!file.Ok())
        return std::nullopt;
    const uint64_t fileSize = FileSize(file.Get());
    std::optional<TrailerLocation> location = FindUserSettings(file.Get(), fileSize, TrailerSearch::kRead);
    if (!location)
        return std::nullopt;
    // The buffer fits the larger layout. Reading admits only sizes 276 and 540, so location->size
    // never exceeds it.
    std::array<uint8_t, kTrailerLayout2Size> bytes{};
    if (!ReadAll(file.Get(), bytes.data(), location->size, location->offset))
        return std::nullopt;
    UserSettingsRecord record;
    record.layout = location->size == kTrailerLayout2Size ? 2 : 1;
    std::copy_n(bytes.begin() + kProgramsOffset, record.programs.size(), record.programs.begin());
    // A layout-1 record leaves the recording, CD and transposition fields at their defaults.
    if (record.layout == 2) {
        const char* text = reinterpret_cast<const char*>(&bytes[kRecordingOffset]);
        // Stops at the first zero byte. Text with no zero takes all 256 bytes.
        record.linkedRecording.assign(text, strnlen(text, kTrailerRecordingField));
        record.cdIdentity = ReadLe32(&bytes[kCdIdentityOffset]);
        record.cdTrack = ReadLe16(&bytes[kCdTrackOffset]);
        // Stored as two's complement, so 0xFFFE reads as -2.
        record.transposition = static_cast<int16_t>(ReadLe16(&bytes[kTranspositionOffset]));
    }
    return record;
}

std::array<uint8_t, kTrailerLayout2Size> EncodeUserSettings(const UserSettingsRecord& record)
{
    // Zero-filled, so unused bytes and the text's terminator are 0. The layout-2 marker and size
    // are written whatever record.layout says.
    std::array<uint8_t, kTrailerLayout2Size> bytes{};
    std::memcpy(bytes.data(), kTrailerMarker2, kTrailerMarkerSize);
    WriteLe32(&bytes[kSizeFieldOffset], kTrailerLayout2Size);
    std::copy(record.programs.begin(), record.programs.end(), bytes.begin() + kProgramsOffset);
    // The field keeps its terminating zero.
    const size_t length = std::min(record.linkedRecording.size(), kTrailerRecordingField - 1);
    // A 300-byte path is stored as its first 255 bytes.
    std::memcpy(&bytes[kRecordingOffset], record.linkedRecording.data(), length);
    WriteLe32(&bytes[kCdIdentityOffset], record.cdIdentity);
    WriteLe16(&bytes[kCdTrackOffset], record.cdTrack);
    WriteLe16(&bytes[kTranspositionOffset], static_cast<uint16_t>(record.transposition));
    return bytes;
}

bool WriteUserSettingsRecord(const std::filesystem::path& path, const UserSettingsRecord& record)
{
    // Opened without O_CREAT, so a missing file fails here.
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.Ok())
        return false;
    const uint64_t fileSize = FileSize(file.Get());
    std::optional<TrailerLocation> location = FindUserSettings(file.Get(), fileSize, TrailerSearch::kWrite);
    // With no record found, the new one is appended at the end. A found 276-byte record is
    // overlaid from its start, and the 540 bytes reach 264 bytes further.
    const uint64_t offset = location ? location->offset : fileSize;
    const auto bytes = EncodeUserSettings(record);
    return WriteAll(file.Get(), bytes.data(), bytes.size(), offset);
}

bool RemoveUserSettingsRecord(const std::filesystem::path& path)
{
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.Ok())
        return false;
    const uint64_t fileSize = FileSize(file.Get());
    std::optional<TrailerLocation> location = FindUserSettings(file.Get(), fileSize, TrailerSearch::kRemove);
    // Having no record to remove is not an error.
    if (!location)
        return true;
    // Truncates at the record's start, dropping the record and every byte after it while the
    // container stays.
    return ftruncate(file.Get(), static_cast<off_t>(location->offset)) == 0;
}

} // namespace app
