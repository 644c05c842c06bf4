// The CD track dialog's drives over platform/cdaudio.
#include "playback/cdaudio_drive_source.h"

#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/profile.h"

#include <cstdio>

namespace cd = platform::cdaudio;

CdAudioDriveSource::CdAudioDriveSource(std::filesystem::path titleFile) : titleFile_(std::move(titleFile))
{
    names_ = cd::ListDrives();
}

std::string CdAudioDriveSource::DriveName(int drive) const
{
    size_t index = static_cast<size_t>(drive - kFirstCdDriveNumber);
    return drive >= kFirstCdDriveNumber && index < names_.size() ? names_[index] : std::string();
}

int CdAudioDriveSource::DriveOfName(const std::string& name) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name && kFirstCdDriveNumber + static_cast<int>(i) <= 26)
            return kFirstCdDriveNumber + static_cast<int>(i);
    return 0;
}

std::vector<int> CdAudioDriveSource::CdDrives()
{
    names_ = cd::ListDrives();
    std::vector<int> drives;
    for (size_t i = 0; i < names_.size() && kFirstCdDriveNumber + static_cast<int>(i) <= 26; ++i)
        drives.push_back(kFirstCdDriveNumber + static_cast<int>(i));
    return drives;
}

std::optional<std::string> CdAudioDriveSource::VolumeLabel(int drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(DriveName(drive), error);
    if (!opened)
        return std::nullopt;
    // An empty drive reads as a volume without a label: "(NO CD)".
    if (!opened->ReadToc())
        return std::string();
    return opened->AlbumTitle();
}

std::optional<std::vector<CdTrackLength>> CdAudioDriveSource::TrackLengths(int drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(DriveName(drive), error);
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

uint32_t CdAudioDriveSource::MediaIdentity(int drive)
{
    std::string error;
    auto opened = cd::CdDrive::Open(DriveName(drive), error);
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
