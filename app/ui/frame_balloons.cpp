// The main frame's balloons at the Manage Music Files button and the
// manager's start that asks for them.
#include "app/ui/frame_balloons.h"

#include "app/ui/balloon_tip.h"
#include "app/ui/frame_music_manager.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_bar_combo.h"

#include <wx/toolbar.h>

namespace app {

FrameBalloons::FrameBalloons(CMainFrame& frame, AppOptions& options)
    : frame_(frame), options_(options), manager_(std::make_unique<FrameMusicManager>(frame, options))
{
}

FrameBalloons::~FrameBalloons()
{
    Shutdown();
}

void FrameBalloons::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    manager_->Shutdown();
}

void FrameBalloons::OnStartupRequest()
{
    if (shutDown_)
        return;
    ManagerStartup startup(*manager_, options_, manager_->FirstInstance());
    if (const auto balloon = startup.OnStartupRequest())
        ShowBalloon(*balloon);
}

bool FrameBalloons::OnOpenManagerRequest()
{
    return !shutDown_ && manager_->OnOpenManagerRequest();
}

void FrameBalloons::OnDocumentShown()
{
    if (shutDown_)
        return;
    ManagerStartup startup(*manager_, options_, manager_->FirstInstance());
    if (const auto balloon = startup.OnLaterActivation())
        ShowBalloon(*balloon);
}

bool FrameBalloons::OnInfoBalloon(const std::string& text, long timeoutSeconds)
{
    const auto balloon = InfoBalloon(text, timeoutSeconds);
    if (!balloon)
        return false;
    ShowBalloon(*balloon);
    return true;
}

void FrameBalloons::ShowBalloon(const BalloonRequest& request)
{
    wxToolBar* bar = frame_.ToolBarCombo() ? frame_.ToolBarCombo()->FirstRow() : nullptr;
    if (!bar || bar->GetToolsCount() == 0)
        return;
    // The first button sits at the bar's start; the balloon hangs below the bar.
    const wxRect rect(wxPoint(0, 0), wxSize(bar->GetToolSize().x, bar->GetClientSize().y));
    // Not the toolkit's rich tooltip: that one grabs the keyboard and eats
    // the first click, so Ctrl+S or a menu would not answer while it shows.
    BalloonTip::Show(bar, rect, wxString::FromUTF8(request.title), wxString::FromUTF8(request.text),
        static_cast<unsigned>(request.timeoutSeconds) * 1000u);
    lastBalloonTimeout_ = request.timeoutSeconds;
    ++balloonsShown_;
}

} // namespace app
