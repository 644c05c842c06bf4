// What the main frame calls to open the playback subsystem's dialogs: each
// entry point gathers what its dialog needs from the program (the machine's
// CD drives, the system volume, the program's volume lines).
#pragma once

#include "platform/gfx/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxMoveEvent;
class wxWindow;
namespace playback {
class AlsaSystemVolume;
class AudioFileChooser;
class SoftwareGains;
} // namespace playback

namespace platform {
class MasterVolume;
}

namespace playback_ui {

class CAdjAudioDlg;

struct CdTrackChoice {
    int driveEntry = -1;    // the drive's entry in the list: the player selector's drive index
    std::string drive;      // its device or image path
    int track = -1;         // 1-based
    int performance = 1;    // 1-based
};

// Runs "Choose Track & Performance" over the machine's CD drives (and the
// disc images of VELMORA_CD_IMAGES), with titles from the program's
// "cdplayer.ini"; discs put in or taken out while it is open show at once.
// True with `choice` set when the user chose a track.
bool ChooseCdTrack(wxWindow* parent, uint32_t wantedLength, std::vector<std::string> performances,
                   CdTrackChoice* choice);

// The volume window of a main frame (command 32851 toggles it). It opens at
// the frame's top-left plus the remembered offset, fitted to the screen,
// follows the frame when the frame moves, and reports every new offset, so
// that the frame keeps it (the options' "VolumePosition") and saves it at exit.
class VolumeWindow {
public:
    VolumeWindow(wxWindow* frame, playback::SoftwareGains& gains, platform::gfx::Point offset,
                 std::function<void(platform::gfx::Point)> offsetChanged);
    // Closes an open dialog, reporting where it stood.
    ~VolumeWindow();
    VolumeWindow(const VolumeWindow&) = delete;
    VolumeWindow& operator=(const VolumeWindow&) = delete;

    // Opens the dialog, or closes it when it is open.
    void Toggle();
    bool IsOpen() const { return dialog_ != nullptr; }
    CAdjAudioDlg* Dialog() const { return dialog_; }
    platform::gfx::Point Offset() const { return offset_; }
    // Keeps the dialog at its offset from the frame.
    void FollowFrame();

private:
    void OnFrameMoved(wxMoveEvent& event);
    void Place();
    void OffsetMoved(platform::gfx::Point offset);

    wxWindow* frame_;
    playback::SoftwareGains& gains_;
    platform::gfx::Point offset_;
    std::function<void(platform::gfx::Point)> offsetChanged_;
    std::unique_ptr<platform::MasterVolume> master_;
    std::unique_ptr<playback::AlsaSystemVolume> system_;
    CAdjAudioDlg* dialog_ = nullptr;
};

// The codec host's audio-file chooser for the player selector's recordings
// (Recordings::Options::chooser): the audio-file Open dialog over `owner`,
// the application's top window when null.
std::unique_ptr<playback::AudioFileChooser> MakeAudioFileChooser(wxWindow* owner);

} // namespace playback_ui
