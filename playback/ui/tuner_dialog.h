// CRepNoteDlg: the small stay-on-top tuner window. It shows which string
// sounds, steps to the next one and sets the tone's loudness; the string
// list, the current string and the loudness live in the controller.
#pragma once

#include <wx/dialog.h>

class wxSlider;
class wxStaticText;

namespace playback {
class TunerControl;
} // namespace playback

namespace playback_ui {

inline constexpr int kIdTunerVolume = 1013;
inline constexpr int kIdNextString = 1014;
inline constexpr int kIdStringNumber = 1016;

class CRepNoteDlg : public wxDialog {
public:
    // Modeless, without a parent unless one is given for placement.
    explicit CRepNoteDlg(playback::TunerControl& control, wxWindow* owner = nullptr);
    ~CRepNoteDlg() override;

    void SetStringNumber(int number);
    // The controller closes the window itself: it is not told again.
    void DestroyForController();

    wxSlider* VolumeSlider() const { return volume_; }
    wxString StringNumberText() const;

private:
    void OnNextString(wxCommandEvent& event);
    void OnVolume(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    playback::TunerControl& control_;
    wxSlider* volume_ = nullptr;
    wxStaticText* number_ = nullptr;
    bool tellController_ = true;
};

} // namespace playback_ui
