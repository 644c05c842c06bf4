// The CD track dialog's drives over platform/cdaudio.
#include "playback/cdaudio_drive_source.h"

#include "common/data_folders.h"
#include "common/file_names.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/profile.h"

#include <cstdio>

namespace playback {

namespace cd = platform::cdaudio;

std::filesystem::path CdTitleFile()
{
    std::filesystem::path folder;
    if (!common::GetCommonDataFolder(folder, false))
        return {};
    return folder / common::file_names::kCdPlayerIni;
}

CdAudioDriveSource::CdAudioDriveSource(std::filesystem::path titleFile) : titleFile_(std::move(titleFile)) {}

std::vector<std::string> CdAudioDriveSource::CdDrives()
{
    return cd::ListDrives();
}

std::optional<std::string> CdAudioDriveSource::VolumeLabel(const std::string& drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(drive, error);
    if (!opened)
        return std::nullopt;
    // An empty drive reads as a volume without a label: "(NO CD)".
    std::optional<cd::DiscToc> toc = opened->ReadToc();
    if (!toc || toc->tracks.empty())
        return std::string();
    // A disc without a title of its own still has a volume: name it as the
    // system names an audio disc, so that it is not taken for an empty drive.
    std::string title = opened->AlbumTitle();
    return title.empty() ? std::string(kUntitledDiscLabel) : title;
}

std::optional<std::vector<CdTrackLength>> CdAudioDriveSource::TrackLengths(const std::string& drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(drive, error);
    if (!opened)
        return std::nullopt;
    std::optional<cd::DiscToc> toc = opened->ReadToc();
    if (!toc || toc->tracks.empty())
        return std::nullopt;
    std::vector<CdTrackLength> lengths;
    for (const cd::DiscTrack& track : toc->tracks) {
        cd::Msf msf = cd::FramesToMsf(track.length);
        lengths.push_back({msf.minutes, msf.seconds, msf.frames});
    }
    return lengths;
}

uint32_t CdAudioDriveSource::MediaIdentity(const std::string& drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(drive, error);
    if (!opened)
        return 0;
    std::optional<cd::DiscToc> toc = opened->ReadToc();
    return toc ? cd::ClassicDiscIdentity(*toc) : 0;
}

std::vector<std::string> CdAudioDriveSource::TrackTitles(uint32_t identity, int tracks)
{
    char section[16];
    std::snprintf(section, sizeof section, "%X", identity);
    std::optional<std::string> first = platform::ReadProfileEntry(titleFile_, section, "1");
    if (!first || first->empty())
        return {};
    std::vector<std::string> titles;
    for (int track = 1; track <= tracks; ++track)
        titles.push_back(platform::ReadProfileEntry(titleFile_, section, std::to_string(track - 1)).value_or(""));
    return titles;
}

} // namespace playback
