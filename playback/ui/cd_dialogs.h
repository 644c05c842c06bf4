// The two dialogs that decide what a performance follows: CSeekCDDialog, the
// modeless "insert the disc" prompt that offers the other sync sources, and
// CInsertCDDlg, the modal choice of drive, track and recorded performance.
#pragma once

#include "playback/cd_track_chooser.h"
#include "platform/cdaudio/disc_watcher.h"

#include <wx/dialog.h>

#include <chrono>
#include <memory>
#include <string>

class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

namespace playback_ui {

inline constexpr int kIdDiscTitle = 1011;
inline constexpr int kIdSeekPrompt = 1018;
inline constexpr int kIdManualCd = 901;
inline constexpr int kIdAudioFile = 902;

inline constexpr int kIdTrackList = 1501;
inline constexpr int kIdDriveBox = 1503;
inline constexpr int kIdPlayTime = 1504;
inline constexpr int kIdPerformanceLabel = 1505;
inline constexpr int kIdPerformanceBox = 1506;

// The main frame, as the sync-source prompt talks to it.
class SyncSourceOwner {
public:
    virtual ~SyncSourceOwner() = default;
    // One of playback/sync_source_messages.h: play with MIDI, choose a CD
    // track, disc inserted or play an audio file.
    virtual void SyncSourceChosen(int message) = 0;
    virtual bool IsDigitalAudioAvailable() = 0;
};

class CSeekCDDialog : public wxDialog {
public:
    // Modeless: created by the owner, which keeps it in `backReference` until
    // the window is gone.
    CSeekCDDialog(const std::string& discTitle, unsigned promptId, wxWindow* parent, SyncSourceOwner& owner,
                  CSeekCDDialog** backReference);
    ~CSeekCDDialog() override;

    void SetTexts(const std::string& discTitle, unsigned promptId);
    wxString DiscTitle() const;
    wxString PromptText() const;

private:
    void Choose(int message);

    SyncSourceOwner& owner_;
    CSeekCDDialog** backReference_;
    wxTextCtrl* title_ = nullptr;
    wxStaticText* prompt_ = nullptr;
};

class CInsertCDDlg : public wxDialog {
public:
    CInsertCDDlg(wxWindow* parent, playback::CdDriveSource& drives, uint32_t wantedLength, std::vector<std::string> performances);
    ~CInsertCDDlg() override;

    // Disc notices for a drive by its name; other names are ignored.
    void OnMediaArrived(const std::string& drive);
    void OnMediaRemoved(const std::string& drive);
    // From any thread: queued onto the window's loop.
    void PostDiscNotice(const platform::cdaudio::DiscNotice& notice);
    // Watches the listed drives for discs coming and going while the dialog lives.
    void WatchDiscs(std::chrono::milliseconds interval = platform::cdaudio::kDiscPollInterval);

    const playback::CdTrackChooser& Chooser() const { return chooser_; }
    int DriveEntry() const { return chooser_.ResultDriveEntry(); }
    int Track() const { return chooser_.ResultTrack(); }
    int Performance() const { return chooser_.ResultPerformance(); }

    wxChoice* DriveBox() const { return driveBox_; }
    wxListCtrl* TrackList() const { return tracks_; }
    wxChoice* PerformanceBox() const { return performanceBox_; }

private:
    void ShowDrives();
    void ShowTracks();
    void OnDrive(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    playback::CdTrackChooser chooser_;
    wxChoice* driveBox_ = nullptr;
    wxListCtrl* tracks_ = nullptr;
    wxChoice* performanceBox_ = nullptr;
    wxStaticText* playTime_ = nullptr;
    std::unique_ptr<platform::cdaudio::DiscWatchThread> watcher_;
};

} // namespace playback_ui
