// The CD track dialog without its window: the CD drives with their volume
// labels, the tracks of the chosen drive with lengths and titles, the track
// nearest in length to the piece's recording (and the drive that has one),
// disc arrival and removal, and the dialog's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace playback {

struct CdTrackLength {
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
};

// What the dialog needs of the CD drives (the player selector's drives). A
// drive is named by its device or disc-image path, as the player selector's
// CD players are, and listed in the selector's order, so that an entry of the
// dialog's list is also the selector's drive index.
class CdDriveSource {
public:
    virtual ~CdDriveSource() = default;
    // The CD drives' names in the player selector's order.
    virtual std::vector<std::string> CdDrives() = 0;
    // The volume label ("" for a disc without one); nothing when the volume
    // cannot be read.
    virtual std::optional<std::string> VolumeLabel(const std::string& drive) = 0;
    // The lengths of the disc's tracks; nothing when the drive or its disc
    // cannot be read.
    virtual std::optional<std::vector<CdTrackLength>> TrackLengths(const std::string& drive) = 0;
    // The disc's media identity, 0 when unknown.
    virtual uint32_t MediaIdentity(const std::string& drive) = 0;
    // Titles of the disc known by `identity` (key "1" must be non-empty), by
    // track from 1; empty when none are known.
    virtual std::vector<std::string> TrackTitles(uint32_t identity, int tracks) = 0;
};

inline constexpr int kMaxCdTracks = 100;
// 40 ms units: a track is proposed only when within 7.2 seconds.
inline constexpr uint32_t kNearTrackUnits = 180;

// Length in 40 ms units, frames ignored.
uint32_t TrackUnits(const CdTrackLength& length);

struct NearestTrack {
    int index = -1;           // 0-based, -1 when there are no tracks
    uint32_t difference = 0;
};
// The first track whose length differs least from `wanted`.
NearestTrack FindNearestTrack(const std::vector<CdTrackLength>& lengths, uint32_t wanted);
// "Current Song Play Time: ~03:25" for a length in 40 ms units.
std::string SongPlayTimeText(uint32_t wantedUnits);
// A drive's entry in the list: "Drive /dev/sr0 Etudes", "Drive /dev/sr0
// (NO CD)" for a disc without a label, "Drive /dev/sr0 " when the volume
// cannot be read.
std::string DriveEntryText(const std::string& drive, const std::optional<std::string>& label);

class CdTrackChooser {
public:
    struct DriveEntry {
        std::string drive;
        std::string text;
    };
    struct TrackRow {
        std::string number;
        std::string length;
        std::string title;
    };
    enum class OkOutcome { Accepted, Cancelled, StayOpen };

    CdTrackChooser(CdDriveSource& drives, uint32_t wantedLength, std::vector<std::string> performances);

    // Fills the drives, picks one and fills its tracks.
    void Open();

    uint32_t WantedLength() const { return wantedLength_; }
    const std::vector<std::string>& Performances() const { return performances_; }
    bool ShowsPerformances() const { return performances_.size() >= 2; }
    // Empty without a wanted length.
    std::string PlayTimeText() const;

    const std::vector<DriveEntry>& Drives() const { return drives_; }
    int SelectedDrive() const { return selectedDrive_; }
    // The drive combo box's selection changed (entry or -1).
    void SelectDrive(int entry);

    const std::vector<TrackRow>& Tracks() const { return tracks_; }
    bool HasTitles() const { return titles_; }
    int SelectedTrack() const { return selectedTrack_; }
    void SelectTrack(int row);
    void SelectPerformance(int index) { selectedPerformance_ = index; }
    int SelectedPerformance() const { return selectedPerformance_; }
    // Where the focus starts: the track list (true) or the drive box.
    bool FocusOnTracks() const { return !tracks_.empty() || drives_.size() == 1; }

    // Disc notices for a drive; names not in the list are ignored.
    void OnMediaArrived(const std::string& drive);
    void OnMediaRemoved(const std::string& drive);

    // The entry (or -1) of the last drive in list order whose nearest track
    // is near enough.
    int FindBestDrive();

    // OK: sets the results, or shows the "select a track" message.
    OkOutcome Ok();
    int ResultDriveEntry() const { return resultDrive_; }
    // The chosen entry's drive; empty without one.
    std::string ResultDrive() const;
    int ResultTrack() const { return resultTrack_; }
    int ResultPerformance() const { return resultPerformance_; }

private:
    void FillDrives();
    void FillTracks(const std::string& drive);
    void ClearTracks();
    int EntryOfDrive(const std::string& drive) const;

    CdDriveSource& source_;
    uint32_t wantedLength_;
    std::vector<std::string> performances_;
    std::vector<DriveEntry> drives_;
    std::vector<TrackRow> tracks_;
    bool titles_ = false;
    int selectedDrive_ = -1;
    int selectedTrack_ = -1;
    int selectedPerformance_ = 0;
    int resultDrive_ = -1;
    int resultTrack_ = -1;
    int resultPerformance_ = -1;
};

} // namespace playback
