// The user-settings record a score file may carry after its container: the
// MIDI program chosen for each part and, in the second layout, the CD and
// track for play-along, a linked recording and the MIDI transposition.
// Numbers are little-endian whatever the container's byte order.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

inline constexpr char kTrailerMarker1[] = "MtDuSeR1mTdUsEr1";
inline constexpr char kTrailerMarker2[] = "MtDuSeR2mTdUsEr2";
inline constexpr size_t kTrailerMarkerSize = 16;
inline constexpr uint32_t kTrailerLayout1Size = 276;
inline constexpr uint32_t kTrailerLayout2Size = 540;
// The record lies wholly in the file's last bytes.
inline constexpr size_t kTrailerWindow = 1024;
inline constexpr size_t kTrailerRecordingField = 256;

struct UserSettingsRecord {
    int layout = 2;
    std::array<uint8_t, 256> programs{};
    std::string linkedRecording; // as stored: Windows-1252 bytes, possibly relative
    uint32_t cdIdentity = 0;
    uint16_t cdTrack = 0;
    int16_t transposition = 0;
};

struct TrailerLocation {
    uint64_t offset = 0; // in the file
    uint32_t size = 0;
};

enum class TrailerSearch {
    kRead,   // sizes 276 and 540, the whole record inside the window
    kWrite,  // sizes 276 and 540
    kRemove, // sizes 276, 540 and anything above 540
};

// Where the record lies in the open file `fd` of `fileSize` bytes; nothing
// when there is none. Only offsets at or after the container's end count.
std::optional<TrailerLocation> FindUserSettings(int fd, uint64_t fileSize, TrailerSearch search);

// The end of the container ("RIFF"/"RIFX" header's size plus 8); nothing for
// a file without a container header.
std::optional<uint64_t> ContainerEnd(int fd);

// The record of the file at `path`; nothing when there is none or the file
// cannot be read.
std::optional<UserSettingsRecord> ReadUserSettingsRecord(const std::filesystem::path& path);

// Writes `record` as a layout-2 record in place of the file's record, or
// appended; true when all 540 bytes were written.
bool WriteUserSettingsRecord(const std::filesystem::path& path, const UserSettingsRecord& record);

// Cuts the file's record off; true also when there was none. False when the
// file cannot be opened for writing.
bool RemoveUserSettingsRecord(const std::filesystem::path& path);

// The 540 bytes of a layout-2 record.
std::array<uint8_t, kTrailerLayout2Size> EncodeUserSettings(const UserSettingsRecord& record);

} // namespace app
