// The balloon at a toolbar button.
#include "app/ui/balloon_tip.h"

#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace app {

namespace {

BalloonTip* shownBalloon = nullptr;

// The tooltip colours of the classic balloon, whatever the theme's dark ones.
const wxColour kBalloonBackground(255, 255, 225);
const wxColour kBalloonText(0, 0, 0);
constexpr int kMaxTextWidth = 320;

// A popup stays above every window of the program, a modal dialog included:
// the balloon hides while one runs and comes back when the last one ends.
class ModalDialogWatch : public wxModalDialogHook {
public:
    static ModalDialogWatch& Get()
    {
        static ModalDialogWatch watch;
        return watch;
    }
    // A modal dialog runs, also one that started before the first balloon.
    bool DialogUp()
    {
        Prune();
        if (!open_.empty())
            return true;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog && dialog->IsModal() && dialog->IsShown())
                return true;
        }
        return false;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        open_.emplace_back(dialog);
        if (shownBalloon)
            shownBalloon->Hide();
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find_if(open_.begin(), open_.end(), [&](const auto& open) { return open == dialog; });
        if (found != open_.end())
            open_.erase(found);
        if (shownBalloon && !DialogUp())
            shownBalloon->wxPopupWindow::Show(true);
    }

private:
    ModalDialogWatch() { Register(); }
    ~ModalDialogWatch() override { Unregister(); }
    // A dialog that another hook answered before it showed never exits.
    void Prune()
    {
        std::erase_if(open_, [](const wxWeakRef<wxDialog>& open) { return !open || !open->IsShown(); });
    }

    std::vector<wxWeakRef<wxDialog>> open_;
};

} // namespace

BalloonTip::BalloonTip(wxWindow* owner, const wxString& title, const wxString& text)
    : wxPopupWindow(owner, wxBORDER_SIMPLE), timer_(this)
{
    SetBackgroundColour(kBalloonBackground);
    auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
    auto* heading = new wxStaticText(this, wxID_ANY, title);
    heading->SetFont(heading->GetFont().Bold());
    auto* body = new wxStaticText(this, wxID_ANY, text);
    body->Wrap(kMaxTextWidth);
    for (wxWindow* window : {static_cast<wxWindow*>(heading), static_cast<wxWindow*>(body)})
        window->SetForegroundColour(kBalloonText);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(icon, 0, wxRIGHT, 8);
    top->Add(heading, 0, wxALIGN_CENTER_VERTICAL);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    all->Add(body, 0, wxALL, 8);
    SetSizerAndFit(all);

    // A click on the balloon closes it; it is not meant for anything below.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(icon),
                             static_cast<wxWindow*>(heading), static_cast<wxWindow*>(body)})
        window->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { CallAfter([this] { Dismiss(); }); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Dismiss(); });
}

BalloonTip::~BalloonTip()
{
    if (shownBalloon == this)
        shownBalloon = nullptr;
}

BalloonTip* BalloonTip::Show(wxWindow* owner, const wxRect& button, const wxString& title, const wxString& text,
                             unsigned timeoutMs)
{
    if (shownBalloon)
        shownBalloon->Dismiss();
    auto* balloon = new BalloonTip(owner, title, text);
    balloon->Position(owner->ClientToScreen(button.GetBottomLeft() + wxPoint(button.width / 2, 0)), wxSize(0, 0));
    // A popup window is shown without taking the focus and holds no grab.
    if (!ModalDialogWatch::Get().DialogUp())
        balloon->wxPopupWindow::Show(true);
    if (timeoutMs != 0)
        balloon->timer_.StartOnce(static_cast<int>(timeoutMs));
    shownBalloon = balloon;
    return balloon;
}

void BalloonTip::Dismiss()
{
    if (dismissed_)
        return;
    dismissed_ = true;
    if (shownBalloon == this)
        shownBalloon = nullptr;
    timer_.Stop();
    Hide();
    Destroy();
}

} // namespace app
