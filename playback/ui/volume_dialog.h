// CAdjAudioDlg: the small modeless volume window. Slider "Player" is the
// program's own master gain, the second slider the system's output volume;
// one Mute box folds both mutes. It collapses to its first column, is
// dragged by its body, reports where it stands relative to the main window,
// and starts the desktop's mixer program where one is installed.
#pragma once

#include "playback/volume_model.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxSlider;
class wxStaticText;
namespace platform {
class MasterVolume;
}

namespace playback_ui {

inline constexpr int kIdPlayerSlider = 701;
inline constexpr int kIdMuteBox = 702;
inline constexpr int kIdSystemSlider = 703;
inline constexpr int kIdFirstLabel = 707;
inline constexpr int kIdSecondLabel = 708;
inline constexpr int kIdExpandToggle = 710;
inline constexpr int kIdAudioProperties = 714;
// The program's own synthesizer, CD and wave lines, each with its label.
inline constexpr int kIdSynthesizerSlider = 705;
inline constexpr int kIdSynthesizerLabel = 711;
inline constexpr int kIdCdSlider = 706;
inline constexpr int kIdCdLabel = 709;
inline constexpr int kIdWaveSlider = 712;
inline constexpr int kIdWaveLabel = 713;
inline constexpr const char* kNoMixerProgramText =
    "No sound settings program was found on this computer.\nInstall one (such as pavucontrol) to change the "
    "system's sound devices.";

// Mixer programs tried in order for "Show Audio Properties...".
std::vector<std::vector<std::string>> MixerProgramCandidates();
// The first candidate whose program is on `path` (a PATH value); empty when none.
std::vector<std::string> FindMixerProgram(const std::string& path);

class CAdjAudioDlg : public wxDialog {
public:
    // `moved` receives the dialog's top-left corner minus the main window's
    // after each move; `backReference` is cleared when the dialog is gone.
    // Changes of `watched` made elsewhere reach the dialog while it lives.
    CAdjAudioDlg(wxWindow* mainFrame, playback::VolumeMixer& mixer, playback::SystemVolume& system,
                 std::function<void(wxPoint)> moved, CAdjAudioDlg** backReference,
                 std::vector<std::string> mixerProgram, platform::MasterVolume* watched = nullptr);
    ~CAdjAudioDlg() override;

    // From any thread: the system volume changed (the audio layer's poll thread).
    void PostSystemVolumeChange(int percent, bool muted);
    // The program's own mixer changed a line.
    void MixerChanged();

    const playback::VolumeModel& Model() const { return model_; }
    void Toggle();
    void StartMixerProgram();

private:
    void ShowModel();
    void OnSlider(wxScrollEvent& event);
    void OnMute(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    playback::VolumeModel model_;
    std::function<void(wxPoint)> moved_;
    CAdjAudioDlg** backReference_;
    std::vector<std::string> mixerProgram_;
    platform::MasterVolume* watched_ = nullptr;
    wxSlider* player_ = nullptr;
    wxSlider* system_ = nullptr;
    wxBoxSizer* systemColumn_ = nullptr;
    // The synthesizer, CD and wave columns.
    wxSlider* lines_[3] = {};
    wxBoxSizer* lineColumns_[3] = {};
    wxStaticText* firstLabel_ = nullptr;
    wxStaticText* secondLabel_ = nullptr;
    wxCheckBox* mute_ = nullptr;
    wxButton* toggle_ = nullptr;
    wxButton* properties_ = nullptr;
    wxPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace playback_ui
