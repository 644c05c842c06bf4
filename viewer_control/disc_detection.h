// Which audio CDs and DVDs are in the computer's drives, for the dealer's
// report: an audio CD by its disc identity, a disc carrying our image file by
// the number in it, a DVD by a hash of its video or audio file sizes or by the
// number in its "disc.id" file. Drives are reached through a probe, so that
// disc images (VELMORA_CD_IMAGES) and tests stand in for real ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The DID bits of the page.
inline constexpr uint32_t kDetectAudioCd = 1;
inline constexpr uint32_t kDetectCdImageFile = 2;
inline constexpr uint32_t kDetectDvd = 4;
inline constexpr uint32_t kDetectDvdIdFile = 8;

// Files looked for on a disc (letter case of the disc's names does not matter).
inline constexpr const char* kCdImageFile = "velmora/images/cdimage.art";
inline constexpr const char* kDvdIdFile = "disc.id";
inline constexpr const char* kVideoFolder = "VIDEO_TS";
inline constexpr const char* kVideoExtension = ".VOB";
inline constexpr const char* kAudioFolder = "AUDIO_TS";
inline constexpr const char* kAudioExtension = ".AOB";

// A DVD whose files total more than this may carry a "disc.id".
inline constexpr uint64_t kDvdIdMinimumTotal = 805920000;
inline constexpr std::size_t kIdFileReadLimit = 100;
inline constexpr std::size_t kIdValueLimit = 32;
inline constexpr uint32_t kNoIdentity = 0xFFFFFFFFu;

// What detection learns of one drive.
struct DriveFacts {
    bool mediaPresent = false;
    bool firstTrackAudio = false;
    // The audio CD's identity, when the table of contents could be read.
    std::optional<uint32_t> mediaIdentity;
    // Where the disc's files can be read (its mount point); empty when nowhere.
    std::filesystem::path files;
};

class IDriveProbe {
public:
    virtual ~IDriveProbe() = default;
    // The CD and DVD drives; false when they cannot be listed.
    virtual bool ListDrives(std::vector<std::string>& drives) = 0;
    virtual DriveFacts Probe(const std::string& drive) = 0;
};

// The system's drives and the disc images of VELMORA_CD_IMAGES. A real
// drive's files are read at its mount point; an image's at the folder beside
// it named like the image without ".cue", when there is one.
IDriveProbe& SystemDriveProbe();

// The identities of up to two counted discs; the count (0 to 2), or -1 when
// the drives cannot be listed. identities[1] is 0 unless two were counted.
int DetectDiscIds(uint32_t bits, uint32_t identities[2], IDriveProbe& probe = SystemDriveProbe());

// The value after "id=" at the start of a line of a small text file below
// `root` (at most 32 characters, without the line's CR); empty when none.
std::string ReadIdLine(const std::filesystem::path& root, std::string_view relativePath);
// The same on the file's first bytes (tests and ReadIdLine).
std::string IdValueOfText(std::string_view firstBytes);

// The number of an "id=" value: its leading decimal digits as an unsigned
// 32-bit number; nothing for no digits or a number beyond 32 bits.
std::optional<uint32_t> DecimalIdentity(std::string_view value);
// A "disc.id" value: its first 20 characters must be digits; with A, B, C, D
// the five-digit numbers at 0, 5, 10 and 15: (((B*32 + C)*32 + A)*32) + D
// modulo 2^32.
std::optional<uint32_t> DvdIdentity(std::string_view value);

// Sizes of the files "<folder>/*<extension>" below `root`, in name order:
// the total (at most kDvdIdMinimumTotal + 1) and, when any matched,
// hash := rotl(hash, 3) + low 32 bits of each nonzero size.
uint64_t SumDiscFiles(const std::filesystem::path& root, std::string_view folder, std::string_view extension,
                      uint32_t& hash, bool* matched = nullptr);

} // namespace viewer
