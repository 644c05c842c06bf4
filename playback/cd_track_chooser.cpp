// The CD track dialog without its window.
#include "playback/cd_track_chooser.h"

#include "common/prompt.h"
#include "platform/resources.h"

#include <cmath>
#include <cstdio>

namespace playback {

namespace {

// Track lengths are measured in 40 ms units, 25 to a second.
constexpr int kUnitsPerMinute = 1500;
constexpr int kUnitsPerSecond = 25;

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

uint32_t TrackUnits(const CdTrackLength& length)
{
    // Frames are ignored: 3:20 gives 3 * 1500 + 20 * 25 = 5000.
    return static_cast<uint32_t>(length.minutes * kUnitsPerMinute + length.seconds * kUnitsPerSecond);
}

NearestTrack FindNearestTrack(const std::vector<CdTrackLength>& lengths, uint32_t wanted)
{
    NearestTrack nearest;
    // Only the first kMaxCdTracks tracks are looked at; on a tie the earlier track stays, since
    // only a strictly smaller difference replaces it.
    for (size_t i = 0; i < lengths.size() && i < kMaxCdTracks; ++i) {
        uint32_t units = TrackUnits(lengths[i]);
        uint32_t difference = units > wanted ? units - wanted : wanted - units;
        if (nearest.index < 0 || difference < nearest.difference) {
            nearest.index = static_cast<int>(i);
            nearest.difference = difference;
        }
    }
    return nearest;
}

std::string SongPlayTimeText(uint32_t wantedUnits)
{
    const char* format = platform::ResourceString(platform::kIdsSongPlayTime);
    int minutes = static_cast<int>(wantedUnits / kUnitsPerMinute);
    // Minutes are cut and seconds rounded: 5013 units give 3 minutes and round(200.52) % 60 = 21
    // seconds.
    int seconds = static_cast<int>(std::lround(wantedUnits / double(kUnitsPerSecond)) % 60);
    char text[128];
    // Without the resource string, a two-digit minutes:seconds form is used.
    std::snprintf(text, sizeof text, format ? format : "%02d:%02d", minutes, seconds);
    return text;
}

std::string DriveEntryText(const std::string& drive, const std::optional<std::string>& label)
{
    std::string text = "Drive " + drive;
    // No label at all leaves only a trailing blank, an empty label means no disc, and any other
    // label follows a blank.
    if (!label)
        text += " ";
    else if (label->empty())
        text += " (NO CD)";
    else
        text += " " + *label;
    return text;
}

CdTrackChooser::CdTrackChooser(CdDriveSource& drives, uint32_t wantedLength, std::vector<std::string> performances)
    : source_(drives), wantedLength_(wantedLength), performances_(std::move(performances))
{
}

std::string CdTrackChooser::PlayTimeText() const
{
    return wantedLength_ != 0 ? SongPlayTimeText(wantedLength_) : std::string();
}

void CdTrackChooser::Open()
{
    FillDrives();
    if (drives_.empty())
        return;
    int entry = 0;
    // A single drive is taken as it is; among several, the one holding a track near the wanted
    // length is taken, else the first.
    if (drives_.size() > 1) {
        entry = FindBestDrive();
        if (entry < 0)
            entry = 0;
    }
    selectedDrive_ = entry;
    FillTracks(drives_[entry].drive);
}

void CdTrackChooser::FillDrives()
{
    drives_.clear();
    for (std::string& drive : source_.CdDrives()) {
        // Empty drive names are left out of the list.
        if (drive.empty())
            continue;
        std::string text = DriveEntryText(drive, source_.VolumeLabel(drive));
        drives_.push_back({std::move(drive), std::move(text)});
    }
}

void CdTrackChooser::ClearTracks()
{
    tracks_.clear();
    titles_ = false;
    selectedTrack_ = -1;
}

void CdTrackChooser::FillTracks(const std::string& drive)
{
    ClearTracks();
    if (drive.empty())
        return;
    std::optional<std::vector<CdTrackLength>> lengths = source_.TrackLengths(drive);
    if (!lengths || lengths->empty()) {
        // A disc without readable tracks shows a single placeholder row, which Ok treats like a
        // list of at most one row.
        tracks_.push_back({"--", "(No Tracks)", {}});
        return;
    }
    if (lengths->size() > kMaxCdTracks)
        lengths->resize(kMaxCdTracks);
    std::vector<std::string> titles;
    // Titles are asked for only when the disc has a nonzero identity.
    if (uint32_t identity = source_.MediaIdentity(drive); identity != 0)
        titles = source_.TrackTitles(identity, static_cast<int>(lengths->size()));
    titles_ = !titles.empty();
    for (size_t i = 0; i < lengths->size(); ++i) {
        const CdTrackLength& length = (*lengths)[i];
        TrackRow row{TwoDigits(static_cast<int>(i) + 1), TwoDigits(length.minutes) + ":" + TwoDigits(length.seconds), {}};
        if (i < titles.size())
            row.title = titles[i];
        tracks_.push_back(std::move(row));
    }
    NearestTrack nearest = FindNearestTrack(*lengths, wantedLength_);
    // A track is preselected only when its length is within kNearTrackUnits of the wanted one.
    if (nearest.index >= 0 && nearest.difference < kNearTrackUnits)
        selectedTrack_ = nearest.index;
}

int CdTrackChooser::FindBestDrive()
{
    int best = -1;
    // Every drive's track lengths are read; when several drives qualify, the last one wins.
    for (size_t entry = 0; entry < drives_.size(); ++entry) {
        std::optional<std::vector<CdTrackLength>> lengths = source_.TrackLengths(drives_[entry].drive);
        if (!lengths)
            continue;
        NearestTrack nearest = FindNearestTrack(*lengths, wantedLength_);
        if (nearest.index >= 0 && nearest.difference < kNearTrackUnits)
            best = static_cast<int>(entry);
    }
    return best;
}

int CdTrackChooser::EntryOfDrive(const std::string& drive) const
{
    // An empty name never matches.
    for (size_t entry = 0; entry < drives_.size(); ++entry)
        if (!drive.empty() && drives_[entry].drive == drive)
            return static_cast<int>(entry);
    return -1;
}

void CdTrackChooser::SelectDrive(int entry)
{
    // An entry out of range deselects the drive and empties the track list.
    selectedDrive_ = entry >= 0 && entry < static_cast<int>(drives_.size()) ? entry : -1;
    if (selectedDrive_ >= 0)
        FillTracks(drives_[selectedDrive_].drive);
    else
        ClearTracks();
}

void CdTrackChooser::SelectTrack(int row)
{
    selectedTrack_ = row >= 0 && row < static_cast<int>(tracks_.size()) ? row : -1;
}

void CdTrackChooser::OnMediaRemoved(const std::string& drive)
{
    int entry = EntryOfDrive(drive);
    if (entry < 0)
        return;
    // With no drive selected, the drive that lost its disc becomes the selected one, with an empty
    // list.
    bool wasSelected = selectedDrive_ < 0 || selectedDrive_ == entry;
    if (wasSelected)
        ClearTracks();
    // An empty label makes the entry read "(NO CD)".
    drives_[entry].text = DriveEntryText(drive, std::string());
    if (wasSelected)
        selectedDrive_ = entry;
}

void CdTrackChooser::OnMediaArrived(const std::string& drive)
{
    int entry = EntryOfDrive(drive);
    if (entry < 0)
        return;
    drives_[entry].text = DriveEntryText(drive, source_.VolumeLabel(drive));
    int remembered = selectedDrive_;
    int best = FindBestDrive();
    // A drive holding a near track takes the list over the current selection; otherwise the
    // arrived drive is filled only when it is the selected one or none is selected.
    if (best >= 0 && best != selectedDrive_)
        remembered = best;
    // The drive that holds the wanted recording gets the list, whichever
    // disc arrived.
    if (remembered < 0 || remembered == entry) {
        selectedDrive_ = entry;
        FillTracks(drive);
    } else if (remembered != selectedDrive_) {
        selectedDrive_ = remembered;
        FillTracks(drives_[remembered].drive);
    }
}

CdTrackChooser::OkOutcome CdTrackChooser::Ok()
{
    resultDrive_ = selectedDrive_;
    resultTrack_ = -1;
    resultPerformance_ = 1;
    if (selectedTrack_ >= 0) {
        // Tracks and performances go out 1-based, and the performance stays 1 when none is shown
        // or chosen.
        resultTrack_ = selectedTrack_ + 1;
        if (ShowsPerformances() && selectedPerformance_ >= 0)
            resultPerformance_ = selectedPerformance_ + 1;
        return OkOutcome::Accepted;
    }
    // Without a selected track the user is told to pick one; with at most one row (the placeholder
    // or a lone track) the dialog is cancelled, and otherwise it stays open.
    OkOutcome outcome = tracks_.size() <= 1 ? OkOutcome::Cancelled : OkOutcome::StayOpen;
    const char* text = platform::ResourceString(platform::kIdsSelectCdTrack);
    common::ShowMessage(text ? text : "", "", common::kMbOk);
    return outcome;
}

std::string CdTrackChooser::ResultDrive() const
{
    // An empty string is returned when no valid drive was selected at Ok.
    return resultDrive_ >= 0 && resultDrive_ < static_cast<int>(drives_.size()) ? drives_[resultDrive_].drive
                                                                                 : std::string();
}

} // namespace playback
