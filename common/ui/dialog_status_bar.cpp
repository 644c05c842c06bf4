// The dialog status bar and its progress message.
#include "common/ui/dialog_status_bar.h"

#include "common/file_routines.h"
#include "common/progress_geometry.h"
#include "common/ui/text_progress_bar.h"

#include <wx/settings.h>

#include <algorithm>

namespace common {

wxDEFINE_EVENT(EVT_STATUS_PROGRESS, StatusProgressEvent);

StatusProgressEvent::StatusProgressEvent(int percentage)
    : wxEvent(wxID_ANY, EVT_STATUS_PROGRESS), percentage_(percentage)
{
}

wxBEGIN_EVENT_TABLE(CDlgStatusBar, wxStatusBar)
    EVT_SIZE(CDlgStatusBar::OnSize)
wxEND_EVENT_TABLE()

namespace {

// Id of the bar's window among the status bar's children.
constexpr wxWindowID kProgressWindowId = 1;

} // namespace

CDlgStatusBar::CDlgStatusBar()
{
    // Both constructors bind this, so SendProgressMessage works however the bar was built.
    Bind(EVT_STATUS_PROGRESS, &CDlgStatusBar::OnProgressMessage, this);
}

CDlgStatusBar::CDlgStatusBar(wxWindow* parent, wxWindowID id, long style) : wxStatusBar(parent, id, style)
{
    Bind(EVT_STATUS_PROGRESS, &CDlgStatusBar::OnProgressMessage, this);
}

CDlgStatusBar::~CDlgStatusBar()
{
    if (progress_)
        progress_->Destroy();
}

bool CDlgStatusBar::SetProgress(int percentage)
{
    // Without a native window nothing is drawn or created, and the result is false.
    if (!GetHandle())
        return false;
    // Only the top is clamped; smaller values pass unchanged.
    percentage = std::min(percentage, kProgressMaximum);
    // Reports only what an existing window's SetPos said; with no window it is false even if one
    // is created below.
    bool changed = progress_ && progress_->SetPos(percentage);
    if (progress_)
        barPercentage_ = progress_->GetPos();

    // Pane 0's text is read afresh on each call and shown in the bar.
    barText_ = GetStatusText(0);
    if (progress_)
        progress_->SetText(barText_);

    // Decided from the stored current_, the new percentage and whether a window exists; current_
    // takes the decision's value only after it is acted on.
    ProgressDecision decision = DecideProgressWindow(current_, percentage, progress_ != nullptr);
    switch (decision.action) {
    case ProgressWindowAction::Destroy:
        if (progress_) {
            progress_->Destroy();
            progress_ = nullptr;
        }
        break;
    case ProgressWindowAction::Create: {
        auto* window = new CProgressWnd;
        // A new window starts with the last known position and text.
        window->Restore(barPercentage_, barText_);
        // On failure the object is deleted and progress_ stays null.
        if (window->Create(0, ProgressRect(), this, kProgressWindowId))
            progress_ = window;
        else
            delete window;
        break;
    }
    case ProgressWindowAction::Keep:
        break;
    }
    current_ = decision.current;
    return changed;
}

long CDlgStatusBar::SendProgressMessage(int percentage)
{
    StatusProgressEvent event(percentage);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
    // Processed at once: 1 when SetProgress reported a change, 0 otherwise.
    return event.Result();
}

void CDlgStatusBar::OnProgressMessage(StatusProgressEvent& event)
{
    event.SetResult(SetProgress(event.Percentage()) ? 1 : 0);
}

void CDlgStatusBar::IdleUpdate()
{
    if (IsShown() && GetParent())
        UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
}

wxRect CDlgStatusBar::ProgressRect() const
{
    wxRect pane;
    // Without field 0 the rectangle is empty.
    if (!GetFieldRect(0, pane))
        return wxRect();
    platform::gfx::Rect bar = ProgressBarRect({pane.x, pane.y, pane.x + pane.width, pane.y + pane.height},
                                              IsAppearanceSchemeUnnamed(),
                                              wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                                              wxSystemSettings::GetMetric(wxSYS_BORDER_X, this), GetBorderX());
    // Negative widths or heights become 0.
    return wxRect(bar.left, bar.top, std::max(bar.Width(), 0), std::max(bar.Height(), 0));
}

void CDlgStatusBar::OnSize(wxSizeEvent& event)
{
    // Skipped so the base lays out the panes, which ProgressRect then reads.
    event.Skip();
    // The pane sizes follow the new size at once, so the bar can too.
    if (progress_) {
        progress_->SetSize(ProgressRect());
        progress_->Show();
    }
}

} // namespace common
