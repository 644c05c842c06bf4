// The controller's tuner window on the desktop.
#include "playback/ui/tuner_window.h"

#include "playback/ui/tuner_dialog.h"

namespace playback_ui {

void WxTunerWindow::ShowStrings(int strings)
{
    if (!dialog_)
        dialog_ = new CRepNoteDlg(control_, owner_);
    dialog_->SetStringNumber(strings);
    dialog_->Show();
    dialog_->Raise();
    dialog_->SetFocus();
}

void WxTunerWindow::Destroy()
{
    // The controller closes it: it does not need telling.
    if (dialog_)
        dialog_->DestroyForController();
    dialog_ = nullptr;
}

} // namespace playback_ui
