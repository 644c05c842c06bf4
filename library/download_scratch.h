// The scratch file a delivery is written to in the save folder, and the
// sweep that removes those a killed run left. A scratch file is always made
// new, under "~<product number><extension>" or, when anything holds that
// name, "~<product number>~XXXXXX<extension>"; whatever stands at a scratch
// name and is not a stale one of ours is never opened, truncated or removed.
// Its maker holds a lock on it for as long as it keeps it, which is how the
// sweep tells a live scratch file from a left one.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace library {

// What separates a product number from the random part of a further name.
inline constexpr char kScratchVariantMark = '~';
// How many further names are tried when the first is taken.
inline constexpr int kScratchNameTries = 16;

class DownloadScratch {
public:
    DownloadScratch() = default;
    // Closes the file (which ends its lock); the file itself stays.
    ~DownloadScratch();
    DownloadScratch(const DownloadScratch&) = delete;
    DownloadScratch& operator=(const DownloadScratch&) = delete;

    // Makes the scratch file of `productNumber` in `folder` (O_EXCL,
    // O_NOFOLLOW, 0600) and locks it. False with errno; EINVAL for a product
    // number that cannot stand in a file name.
    bool Create(const std::filesystem::path& folder, std::string_view productNumber);
    int Descriptor() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }
    // True while the file made is still at its name.
    bool AtItsName() const;
    // Removes the file when it is still at its name, and closes it.
    void Remove();

private:
    bool TryName(const std::filesystem::path& path);

    int fd_ = -1;
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// A name a delivery's scratch file may have: "~", a product number, an
// optional "~XXXXXX", and ".mtd" or ".fsx".
bool IsDownloadScratchName(std::string_view name);

// Removes from `folder` what killed runs of ours left: scratch files of
// deliveries that no process holds, and empty folder write probes
// ("~teXXXXXX"). Only a regular file of this user with no other link counts
// as ours. Runs under the folder's sync lock; the number of files removed.
int RemoveStaleScratchFiles(const std::filesystem::path& folder);

} // namespace library
