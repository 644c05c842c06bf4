// Opening files that come from outside without blocking on a FIFO or a
// device, and replacing files through a temporary beside them, so that a
// failed or interrupted write never costs the file that was there.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// What may be opened for reading.
enum class ReadableKind {
    RegularFile,            // scores, lists, settings: anything else is refused
    RegularFileOrBlockDevice, // system facts read from /sys and /dev
};

// Opens `path` read-only when it is a regular file (or block device, when
// allowed). The open itself never blocks: a FIFO, socket or character device
// is refused with errno EINVAL, a folder with EISDIR. Returns the descriptor,
// or -1 with errno set.
int OpenForReading(const std::filesystem::path& path, ReadableKind kind = ReadableKind::RegularFile);

// The same as a stdio stream ("rb"); nullptr with errno set.
std::FILE* OpenStreamForReading(const std::filesystem::path& path,
                                ReadableKind kind = ReadableKind::RegularFile);

// Reads a whole regular file of at most `limit` bytes; false when it cannot
// be opened or read, or is larger.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents, std::size_t limit,
                   ReadableKind kind = ReadableKind::RegularFile);

// True when `path` names a regular file (links followed); never opens it.
bool IsRegularFile(const std::filesystem::path& path);

// The name of our temporary beside `target`: ".NAME.PID-N.tmp".
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, long pid, int attempt);

// Removes the temporaries of our naming beside files in `folder` whose
// process is gone (left by an interrupted write).
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// A file written beside its target and renamed over it when complete. A link
// is followed to the file it names (never another user's link in a sticky
// folder such as /tmp); anything but a regular file is never replaced. The
// new file keeps the mode of the one it replaces.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { Abort(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary; false with `error` (and errno) set.
    bool Open(const std::filesystem::path& target, std::string& error);
    std::FILE* Stream() const { return stream_; }
    // The file that Commit replaces, links resolved.
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& Temporary() const { return temporary_; }
    // Flushes, syncs and renames over the target; on failure the temporary is
    // removed and the target keeps what it held.
    bool Commit(std::string& error);
    // Drops the temporary; the target is untouched.
    void Abort();

private:
    std::FILE* stream_ = nullptr;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

// Replaces `target` with `contents` through a ReplacementFile.
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view contents, std::string& error);

} // namespace platform
