// Message boxes on wxMessageDialog, answering with the Windows button numbers.
#include "common/ui/message_prompt.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

namespace common {
namespace {

// Only the icon bits count; a style without a known icon shows none.
long IconFlags(unsigned style)
{
    switch (style & kMbIconMask) {
    case kMbIconError: return wxICON_ERROR;
    case kMbIconQuestion: return wxICON_QUESTION;
    case kMbIconWarning: return wxICON_WARNING;
    case kMbIconInformation: return wxICON_INFORMATION;
    default: return 0;
    }
}

} // namespace

int MessagePrompt::MessageBox(std::string_view text, std::string_view caption, unsigned style, wxWindow* owner)
{
    // Without an owner, the application's top window owns the box.
    if (!owner && wxTheApp)
        owner = wxTheApp->GetTopWindow();
    unsigned buttons = style & kMbButtonMask;
    // Only the second and third buttons are checked; any other default leaves the dialog's own
    // default.
    bool secondIsDefault = (style & kMbDefaultButtonMask) == kMbDefaultButton2;
    bool thirdIsDefault = (style & kMbDefaultButtonMask) == kMbDefaultButton3;

    // Every set maps onto the dialog's OK/Cancel or Yes/No/Cancel buttons,
    // relabelled where the set's words differ.
    long flags = IconFlags(style);
    // Retry/Cancel runs on the OK/Cancel pair and Abort/Retry/Ignore on Yes/No/Cancel, relabelled
    // below; OK and any unknown set show OK alone.
    switch (buttons) {
    case kMbOkCancel:
    case kMbRetryCancel:
        flags |= wxOK | wxCANCEL | (secondIsDefault ? wxCANCEL_DEFAULT : 0);
        break;
    case kMbYesNo:
        flags |= wxYES_NO | (secondIsDefault ? wxNO_DEFAULT : 0);
        break;
    case kMbYesNoCancel:
    case kMbAbortRetryIgnore:
        // For three buttons, default 2 is No and default 3 is Cancel.
        flags |= wxYES_NO | wxCANCEL | (secondIsDefault ? wxNO_DEFAULT : 0) | (thirdIsDefault ? wxCANCEL_DEFAULT : 0);
        break;
    default:
        flags |= wxOK;
        break;
    }
    wxMessageDialog dialog(owner, wxString::FromUTF8(text.data(), text.size()),
                           wxString::FromUTF8(caption.data(), caption.size()), flags);
    if (buttons == kMbRetryCancel)
        dialog.SetOKCancelLabels(_("&Retry"), _("Cancel"));
    else if (buttons == kMbAbortRetryIgnore)
        dialog.SetYesNoCancelLabels(_("&Abort"), _("&Retry"), _("&Ignore"));

    int result = dialog.ShowModal();
    // Dialog answers go back to the set's numbers: for Abort/Retry/Ignore, Yes is Abort, No is
    // Retry and anything else, closing the box included, is Ignore; for Yes/No, anything but Yes
    // is No.
    switch (buttons) {
    case kMbOkCancel: return result == wxID_OK ? kIdOk : kIdCancel;
    case kMbRetryCancel: return result == wxID_OK ? kIdRetry : kIdCancel;
    case kMbYesNo: return result == wxID_YES ? kIdYes : kIdNo;
    case kMbYesNoCancel: return result == wxID_YES ? kIdYes : result == wxID_NO ? kIdNo : kIdCancel;
    case kMbAbortRetryIgnore: return result == wxID_YES ? kIdAbort : result == wxID_NO ? kIdRetry : kIdIgnore;
    // A box with OK alone answers OK however it was closed.
    default: return kIdOk;
    }
}

} // namespace common

namespace common {

void InstallMessagePrompt()
{
    // The one static instance lives for the whole process; a second call installs the same object
    // again.
    static MessagePrompt prompt;
    SetCurrentPrompt(&prompt);
}

} // namespace common
