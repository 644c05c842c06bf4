// The main frame's way back to the program that started it: the remembered
// window, the toolbar's Back button, the Back command and the after-install
// question.
#include "app/desktop/execute_command.h"
#include "app/frame_ids.h"
#include "app/ui/licence_dialog.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"
#include "platform/x11/x11_windows.h"

#include <wx/button.h>
#include <wx/toolbar.h>

namespace app {

// Links the main frame to the window of the program that started it. InitBackWindow makes an X11
// window port and a BackWindow over it; SetBackWindow or SetupBackMode record the target and start
// mode, and ShowBackButton puts a matching button into the toolbar's first group. The button, the
// Back command and the end of a performance all lead to OnBack, which lets BackWindow stop
// playback and minimise or close the frame through FrameForBack. SetupBackMode also queues
// kAfterInstallEvent, so the after-install question comes only once the event loop runs.
wxDEFINE_EVENT(kAfterInstallEvent, wxCommandEvent);

namespace {

// Other programs' windows are X11 windows here.
class X11WindowPort : public ForeignWindowPort {
public:
    // Each call passes straight through to X11Windows.
    ForeignWindow TopLevelOf(ForeignWindow window) override { return windows_.TopLevelOf(window); }
    bool Exists(ForeignWindow window) override { return windows_.Exists(window); }
    bool Raise(ForeignWindow window) override { return windows_.Raise(window); }

private:
    platform::X11Windows windows_;
};

// Gives BackWindow just three frame actions; StopPlayback does nothing when the frame is already
// stopped.
class FrameForBack : public BackFrame {
public:
    explicit FrameForBack(CMainFrame& frame) : frame_(frame) {}
    void StopPlayback() override
    {
        if (frame_.GetPlayState() != kShowStopped)
            frame_.StopPlayback();
    }
    void Minimize() override { frame_.Iconize(true); }
    void Close() override { frame_.Close(); }

private:
    CMainFrame& frame_;
};

struct BackButtonLook {
    int startMode;
    const char* text;
    bool forward; // on to the CD, not back
};

// A start mode with no entry here gets no button.
constexpr BackButtonLook kBackButtonLooks[] = {
    {kStartModeBackToWeb, "Back to Web", false},
    {kStartModeBackToEditor, "Back to Editor", false},
    {kStartModeGoOnToCd, "Go on to view CD", true},
    {kStartModeBackToGuitarLesson, "Back to Fretor", false},
};

const BackButtonLook* LookFor(int startMode)
{
    for (const BackButtonLook& look : kBackButtonLooks)
        if (look.startMode == startMode)
            return &look;
    return nullptr;
}

} // namespace

void CMainFrame::InitBackWindow()
{
    windowPort_ = std::make_unique<X11WindowPort>();
    back_ = std::make_unique<BackWindow>(*windowPort_);
    Bind(kAfterInstallEvent, [this](wxCommandEvent&) { OnAfterInstall(); });
}

void CMainFrame::SetBackWindow(ForeignWindow window, int startMode)
{
    if (const int shown = back_->Set(window, startMode))
        ShowBackButton(shown);
}

void CMainFrame::SetBackWindowFromLaunch(ForeignWindow window, bool guitarMode, bool cdMode, bool editorMode)
{
    SetBackWindow(window, StartModeForLaunch(guitarMode, cdMode, editorMode));
}

void CMainFrame::ShowBackButton(int startMode)
{
    const BackButtonLook* look = LookFor(startMode);
    if (!toolBar_ || !look)
        return;
    // The button's id is the start mode, so the same mode twice changes nothing, while a new mode
    // relabels the existing button.
    if (backButton_ && FromWindowId(backButton_->GetId()) == startMode)
        return;
    if (!backButton_) {
        backButton_ = new wxButton(toolBar_, ToWindowId(startMode), wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxBU_EXACTFIT | wxBORDER_NONE);
        backButton_->SetFont(backButton_->GetFont().Bold().Underlined());
        // A click runs the button's id, which is the start mode, as a command.
        backButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { RunCommand(FromWindowId(event.GetId())); });
        // Index 1 puts the button just after Manage Music Files.
        toolBar_->InsertControl(1, backButton_);
    }
    backButton_->SetId(ToWindowId(startMode));
    backButton_->SetLabel(look->text);
    backButton_->SetBitmap(MakeToolIcon(look->forward ? ToolIcon::kOnward : ToolIcon::kBack));
    // The minimum size follows the new label and icon; then the bar is laid out again, and a size
    // event makes the frame rearrange.
    backButton_->SetMinSize(backButton_->GetBestSize());
    toolBarCombo_->Realize();
    SendSizeEvent();
}

void CMainFrame::SetupBackMode(const std::string& target)
{
    const int shown = back_->SetupBackMode(target);
    // The question is queued so that it shows from the event loop after this call returns.
    wxQueueEvent(this, new wxCommandEvent(kAfterInstallEvent));
    ShowBackButton(shown);
}

void CMainFrame::OnBack()
{
    // Stopping may end the performance, which may go back again.
    if (goingBack_)
        return;
    goingBack_ = true;
    FrameForBack frame(*this);
    // The options turn on automatic stop and minimising only when they hold exactly 1.
    back_->Back(options_.autoStopBack == 1, options_.minimizeOnBack == 1, frame);
    goingBack_ = false;
}

void CMainFrame::EndOfPerformance(bool keepWindow)
{
    // keepWindow true, and any option value other than 1, keep the frame where it is.
    if (!keepWindow && options_.autoBackStop == 1)
        OnBack();
}

void CMainFrame::SetLaunchedFromBrowser()
{
    launchedFromBrowser_ = true;
    if (options_.autoStartFull == 1)
        Maximize(true);
}

void CMainFrame::ShowForHandOver()
{
    if (options_.autoStartFull == 1) {
        Maximize(true);
    } else {
        Iconize(false);
        Maximize(false);
    }
    Raise();
}

bool CMainFrame::RunBackCommand(int id)
{
    if (!IsBackCommand(id))
        return false;
    OnBack();
    return true;
}

bool CMainFrame::UpdateBackCommand(int id, wxUpdateUIEvent& event)
{
    if (!IsBackCommand(id))
        return false;
    event.Enable(back_->CanGoBack());
    return true;
}

void CMainFrame::OnAfterInstall()
{
    int answer = wxID_CANCEL;
    {
        // The dialog is scoped so it is destroyed before the chosen action runs.
        CSuccess question(back_->Target(), this);
        answer = question.ShowModal();
    }
    switch (AfterInstallChoice(answer == wxID_OK, back_->Target())) {
    case AfterInstallAction::kMinimize:
        Iconize(true);
        break;
    case AfterInstallAction::kClose:
        Close();
        break;
    case AfterInstallAction::kPlay:
        RunCommand(kCmdPlay);
        break;
    }
}

} // namespace app
