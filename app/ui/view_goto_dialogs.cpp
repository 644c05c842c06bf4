// The score view's go-to dialogs.
#include "app/ui/view_goto_dialogs.h"

#include "app/commands/frame_ids.h"
#include "app/help/ui/help_popup.h"
#include "app/help_topics.h"
#include "app/options/app_options.h"
#include "app/pellum_doc.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/main_frame.h"

#include <wx/textctrl.h>

#include <algorithm>

namespace app {

// Page numbering starts as the options set it: any nonzero pageNoOption means printed numbers.
ViewGoToDialogs::ViewGoToDialogs(CMainFrame& frame, CPellumDoc& document, AppOptions& options, GoToSend send)
    : frame_(frame), document_(document), options_(options), send_(std::move(send)),
      pageNumbering_(options.pageNoOption != 0)
{
}

void ViewGoToDialogs::Show(int command, int currentPage)
{
    // `slot` refers to the member for this dialog's kind; any command other than kCmdJumpToMeasure
    // is treated as Go to Page.
    GoToDialogBase*& slot = command == kCmdJumpToMeasure ? measureDialog_ : pageDialog_;
    // When that kind is already open it is raised and its number box focused, so at most one of
    // each kind exists.
    if (slot) {
        slot->Raise();
        slot->NumberBox()->SetFocus();
        return;
    }
    GoToDialogBase* dialog = nullptr;
    if (command == kCmdJumpToMeasure) {
        int x = 0, y = 0;
        // The x and y outputs are scratch values and are not used here.
        const int first = document_.FirstMeasureOnPage(0, &x, &y);
        const int last = document_.LastMeasureOnPage(document_.PageCount() - 1, &x, &y);
        // A document with no measures opens no dialog.
        if (last <= 0)
            return;
        const int current = document_.FirstMeasureOnPage(currentPage, &x, &y);
        // Only this view's first measure dialog takes its offset from the options; later ones keep
        // the offset as it stands.
        if (!measureSeeded_) {
            measureSeeded_ = true;
            MeasureDialogOffset() = {options_.measurePosition.x, options_.measurePosition.y};
        }
        // The first measure is clamped to 0 in case the document returns a negative value.
        dialog = new ChooseMeasureDialog(&frame_, current, last, std::max(first, 0), send_, &slot);
    } else {
        if (!document_.HasPages())
            return;
        if (!pageSeeded_) {
            pageSeeded_ = true;
            PageDialogOffset() = {options_.pagePosition.x, options_.pagePosition.y};
        }
        // The current page is passed 1-based, so page index 0 shows as 1.
        dialog = new ChoosePageDialog(&frame_, currentPage + 1, document_.PageCount(),
            document_.File().GetFirstPageNumber(), pageNumbering_, send_, &slot);
    }
    SetWindowHelpId(
        dialog, kHelpIdDialogBase + (command == kCmdJumpToMeasure ? kDialogJumpToMeasure : kDialogGoToPage));
    dialog->Place();
    dialog->Show();
}

void ViewGoToDialogs::SetPageNumbering(bool on)
{
    pageNumbering_ = on;
    // The numbering is forwarded only when the page slot holds a ChoosePageDialog.
    if (auto* dialog = dynamic_cast<ChoosePageDialog*>(pageDialog_))
        dialog->SetNumbering(on);
}

void ViewGoToDialogs::Close()
{
    // Each open dialog is detached and destroyed, and both slots are then cleared, so a later Show
    // opens new dialogs.
    for (GoToDialogBase* dialog : {measureDialog_, pageDialog_}) {
        if (dialog) {
            dialog->DetachOwner();
            dialog->Destroy();
        }
    }
    measureDialog_ = nullptr;
    pageDialog_ = nullptr;
}

} // namespace app
