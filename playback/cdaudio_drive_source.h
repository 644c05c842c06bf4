// The CD track dialog's drives over platform/cdaudio: the system's drives
// and the disc images named in the environment, by path in the player
// selector's order, with the classic disc identity and titles from the CD
// player's title file.
#pragma once

#include "playback/cd_track_chooser.h"

#include <filesystem>
#include <string>
#include <vector>

namespace playback {

// The CD player's title file ("cdplayer.ini") in the program's data folder;
// empty when there is no data folder.
std::filesystem::path CdTitleFile();

// The volume label of a disc with tracks but no title of its own.
inline constexpr const char* kUntitledDiscLabel = "Audio CD";

class CdAudioDriveSource : public CdDriveSource {
public:
    // `titleFile`: the title file ("cdplayer.ini"); missing means no titles.
    explicit CdAudioDriveSource(std::filesystem::path titleFile);

    std::vector<std::string> CdDrives() override;
    std::optional<std::string> VolumeLabel(const std::string& drive) override;
    std::optional<std::vector<CdTrackLength>> TrackLengths(const std::string& drive) override;
    uint32_t MediaIdentity(const std::string& drive) override;
    std::vector<std::string> TrackTitles(uint32_t identity, int tracks) override;

private:
    std::filesystem::path titleFile_;
};

} // namespace playback
