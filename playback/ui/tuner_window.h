// The controller's tuner window on the desktop: a CRepNoteDlg made on the
// first request and brought forward on later ones.
#pragma once

#include "playback/midi_playback_controller.h"

class wxWindow;

namespace playback {
class TunerControl;
} // namespace playback

namespace playback_ui {

class CRepNoteDlg;

class WxTunerWindow : public playback::TunerWindow {
public:
    WxTunerWindow(playback::TunerControl& control, wxWindow* owner) : control_(control), owner_(owner) {}
    void ShowStrings(int strings) override;
    void Destroy() override;
    CRepNoteDlg* Dialog() const { return dialog_; }

private:
    playback::TunerControl& control_;
    wxWindow* owner_;
    CRepNoteDlg* dialog_ = nullptr;
};

} // namespace playback_ui
