// The score view's dialogs and the view modes the options sheet sets: at
// most one go-to dialog of each kind, opened at the offset its kind
// remembers and closed with the view.
#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/ui/goto_dialogs.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"

#include <wx/textctrl.h>

namespace app {

void CPellumView::ShowGoToDialog(int command)
{
    // slot refers to the member that holds the open dialog of this kind. It is handed to the new
    // dialog, so at most one dialog of each kind is opened here.
    GoToDialogBase*& slot = command == kCmdJumpToMeasure ? measureDialog_ : pageDialog_;
    if (slot) {
        slot->Raise();
        slot->NumberBox()->SetFocus();
        return;
    }
    auto send = [this](int request, int number) { OnGoToMessage(request, number); };
    GoToDialogBase* dialog = nullptr;
    if (command == kCmdJumpToMeasure) {
        int x = 0, y = 0;
        const int first = document_.FirstMeasureOnPage(0, &x, &y);
        const int last = document_.LastMeasureOnPage(document_.PageCount() - 1, &x, &y);
        // Without a measure on the last page (0 or less), no dialog opens.
        if (last <= 0)
            return;
        const int current = document_.FirstMeasureOnPage(currentPage_, &x, &y);
        // Each kind takes its offset from the options once per process; later dialogs reuse the
        // offset their kind keeps.
        static bool seeded = false;
        if (!seeded) {
            seeded = true;
            MeasureDialogOffset() = {options_.measurePosition.x, options_.measurePosition.y};
        }
        // The first measure is clamped to 0 in case the lookup reported a negative value.
        dialog = new ChooseMeasureDialog(&frame_, current, last, std::max(first, 0), send, &slot);
    } else {
        if (!document_.HasPages())
            return;
        static bool seeded = false;
        if (!seeded) {
            seeded = true;
            PageDialogOffset() = {options_.pagePosition.x, options_.pagePosition.y};
        }
        dialog = new ChoosePageDialog(&frame_, currentPage_ + 1, document_.PageCount(),
                                      document_.File().GetFirstPageNumber(), pageNumbering_, send, &slot);
    }
    SetWindowHelpId(dialog, kHelpIdDialogBase + (command == kCmdJumpToMeasure ? kDialogJumpToMeasure : kDialogGoToPage));
    dialog->Place();
    dialog->Show();
}

void CPellumView::ApplyViewMode(int mode)
{
    // During playback the playing zoom may take the request instead.
    if (playZoom_.RequestViewMode(mode))
        return;
    if (mode == kFitIntoWindow || mode == kFitWidth) {
        if (geometry_.FitMode() != mode)
            SetFitMode(mode);
    } else if (mode == 0 && (geometry_.FitMode() != kFitNone || zoomCommand_ != kCmdZoomFirst)) {
        geometry_.SetFitModeField(kFitNone);
        ZoomLevel(kCmdZoomFirst);
    }
}

void CPellumView::SetPageNumbering(bool on)
{
    pageNumbering_ = on;
    // The numbering reaches the open page dialog only when it is a ChoosePageDialog.
    if (auto* dialog = dynamic_cast<ChoosePageDialog*>(pageDialog_))
        dialog->SetNumbering(on);
}

void CPellumView::CloseGoToDialogs()
{
    for (GoToDialogBase* dialog : {measureDialog_, pageDialog_}) {
        if (dialog) {
            // Each dialog is detached from the view before Destroy, and both slots are cleared
            // afterwards.
            dialog->DetachOwner();
            dialog->Destroy();
        }
    }
    measureDialog_ = nullptr;
    pageDialog_ = nullptr;
}

} // namespace app
