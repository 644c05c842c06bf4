// The CD track dialog's drives over platform/cdaudio: the system's drives
// and the disc images named in the environment, lettered from D: on in list
// order, with the classic disc identity and titles from the CD player's
// title file.
#pragma once

#include "playback/cd_track_chooser.h"

#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kCdTitleFileName = "cdplayer.ini";
inline constexpr int kFirstCdDriveNumber = 4;   // D:

class CdAudioDriveSource : public CdDriveSource {
public:
    // `titleFile`: the title file ("cdplayer.ini"); missing means no titles.
    explicit CdAudioDriveSource(std::filesystem::path titleFile);

    // The device or image behind a drive number; empty when none.
    std::string DriveName(int drive) const;
    // The drive number of a device or image; 0 when it is not listed.
    int DriveOfName(const std::string& name) const;

    std::vector<int> CdDrives() override;
    std::optional<std::string> VolumeLabel(int drive) override;
    std::optional<std::vector<CdTrackLength>> TrackLengths(int drive) override;
    uint32_t MediaIdentity(int drive) override;
    std::vector<std::string> TrackTitles(uint32_t identity, int tracks) override;

private:
    std::filesystem::path titleFile_;
    std::vector<std::string> names_;
};
