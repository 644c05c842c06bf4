// The dialog that shows an unexpected server reply.
#include "common/ui/html_dialog.h"

#include "common/html_link.h"
#include "common/settings.h"
#include "common/ui/dialog_layout.h"
#include "common/ui/window_placement_ui.h"
#include "platform/app_profile.h"
#include "platform/resources.h"

#include <wx/button.h>

namespace common {

// The init event records the starting rectangle and applies the remembered one; each size event
// then moves the controls by how far the window has grown since the last layout.
wxBEGIN_EVENT_TABLE(CHtmlDlg, wxDialog)
    EVT_INIT_DIALOG(CHtmlDlg::OnInitDialog)
    EVT_SIZE(CHtmlDlg::OnSize)
wxEND_EVENT_TABLE()

namespace {

// The options profile section of every remembered placement.

// Layout of the dialog, in dialog units.
const wxSize kDialogSize(248, 142);
// Positions and sizes in dialog units, turned into pixels by the dialog's font: the text fills the
// top 245 x 116 and the button sits below it at y 124.
const wxPoint kOkPosition(85, 124);
const wxSize kOkSize(50, 14);
const wxSize kHtmlSize(245, 116);

} // namespace

CHtmlDlg::CHtmlDlg(wxWindow* parent)
{
    Create(parent, wxID_ANY, wxString::FromUTF8(platform::ResourceText(platform::kIdsHtmlDialogCaption)),
        wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    SetClientSize(ConvertDialogToPixels(kDialogSize));
    html_ = new CHTMLStatic(this, kHtmlControlId, wxPoint(0, 0), ConvertDialogToPixels(kHtmlSize), wxBORDER_SUNKEN);
    auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(platform::ResourceText(platform::kIdsHtmlDialogOk)),
        ConvertDialogToPixels(kOkPosition), ConvertDialogToPixels(kOkSize));
    ok->SetDefault();
    SetAffirmativeId(wxID_OK);
    CentreOnParent();
}

CHtmlDlg::~CHtmlDlg()
{
    // initialised_ is set only by OnInitDialog, so a dialog that never got its init event stores
    // no placement.
    if (initialised_) {
        SaveWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
            window_place_names::kWebError, this, false);
    }
}

void CHtmlDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    initial_ = GetRect();
    // reference_ starts at the built size, so a remembered rectangle of another size is followed
    // by moving the controls by the difference.
    reference_ = initial_;
    initialised_ = true;
    platform::gfx::Rect remembered;
    if (ReadWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
            window_place_names::kWebError, &remembered)
        && !remembered.IsEmpty()) {
        SetSize(remembered.left, remembered.top, remembered.Width(), remembered.Height());
        // Called directly as well as from the size event; whichever runs second finds reference_
        // already matching and returns.
        FollowSize();
    }
}

void CHtmlDlg::OnSize(wxSizeEvent&)
{
    FollowSize();
}

void CHtmlDlg::FollowSize()
{
    // initial_ stays empty until OnInitDialog, so size events during construction move nothing.
    if (IsIconized() || initial_.IsEmpty())
        return;
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    const wxRect now = GetRect();
    const int dx = now.width - reference_.width;
    const int dy = now.height - reference_.height;
    if (dx == 0 && dy == 0)
        return;
    // The button stays centred; an odd pixel waits for the next change.
    const int half = dx / 2;
    reference_.width += 2 * half;
    reference_.height += dy;
    MoveDlgItem(this, wxID_OK, half, dy);
    MoveDlgItem(this, wxID_CANCEL, half, dy);
    ResizeDlgItem(this, kHtmlControlId, 2 * half, dy);
    Refresh();
}

} // namespace common
