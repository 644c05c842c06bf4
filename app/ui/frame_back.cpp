// The main frame's way back to the program that started it: the remembered
// window, the toolbar's Back button, the Back command and the after-install
// question.
#include "app/ui/frame_back.h"

#include "app/desktop/execute_command.h"
#include "app/commands/frame_ids.h"
#include "app/options/app_options.h"
#include "app/ui/licence_dialog.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"
#include "platform/x11/x11_windows.h"

#include <wx/button.h>
#include <wx/toolbar.h>

namespace app {

// The event type declared in the header. SetupBackMode queues it, and the constructor binds it on
// the frame.
wxDEFINE_EVENT(kAfterInstallEvent, wxCommandEvent);

namespace {

// Other programs' windows are X11 windows here.
class X11WindowPort : public ForeignWindowPort {
public:
    ForeignWindow TopLevelOf(ForeignWindow window) override { return windows_.TopLevelOf(window); }
    bool Exists(ForeignWindow window) override { return windows_.Exists(window); }
    bool Raise(ForeignWindow window) override { return windows_.Raise(window); }

private:
    platform::X11Windows windows_;
};

// Adapts the main frame to BackFrame for the duration of one Back. Playback is stopped only when
// it is not already stopped.
class FrameForBack : public BackFrame {
public:
    explicit FrameForBack(CMainFrame& frame) : frame_(frame) { }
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

} // namespace

// back_ takes a reference to the port, so windowPort_ must be declared, and so constructed, before
// it. In reverse destruction, back_ goes first.
FrameBack::FrameBack(CMainFrame& frame, AppOptions& options)
    : frame_(frame), options_(options), windowPort_(std::make_unique<X11WindowPort>()),
      back_(std::make_unique<BackWindow>(*windowPort_))
{
    frame_.Bind(kAfterInstallEvent, [this](wxCommandEvent&) { OnAfterInstall(); });
}

FrameBack::~FrameBack() = default;

void FrameBack::SetBackWindow(ForeignWindow window, int startMode)
{
    // A result of zero shows no button.
    if (const int shown = back_->Set(window, startMode))
        ShowBackButton(shown);
}

void FrameBack::SetBackWindowFromLaunch(ForeignWindow window, bool guitarMode, bool cdMode, bool editorMode)
{
    SetBackWindow(window, StartModeForLaunch(guitarMode, cdMode, editorMode));
}

// Nothing happens when the mode has no look, when there is no first tool group, or when the button
// already carries this mode. The button is made once and inserted at position 1. Its id encodes
// the start mode, which the click handler decodes with FromWindowId and runs as a command.
void FrameBack::ShowBackButton(int startMode)
{
    const BackButtonLook* look = BackButtonLookFor(startMode);
    wxToolBar* group = frame_.FirstToolGroup();
    if (!group || !look)
        return;
    if (button_ && FromWindowId(button_->GetId()) == startMode)
        return;
    if (!button_) {
        button_ = new wxButton(
            group, ToWindowId(startMode), wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
        button_->SetFont(button_->GetFont().Bold().Underlined());
        CMainFrame* frame = &frame_;
        button_->Bind(wxEVT_BUTTON, [frame](wxCommandEvent& event) { frame->RunCommand(FromWindowId(event.GetId())); });
        group->InsertControl(1, button_);
    }
    button_->SetId(ToWindowId(startMode));
    button_->SetLabel(look->text);
    button_->SetBitmap(MakeToolIcon(look->forward ? ToolIcon::kOnward : ToolIcon::kBack));
    // The new label and bitmap change the best size, so the toolbar is realized again and the
    // frame re-laid out to make room.
    button_->SetMinSize(button_->GetBestSize());
    frame_.ToolBarCombo()->Realize();
    frame_.SendSizeEvent();
}

void FrameBack::SetupBackMode(const std::string& target)
{
    const int shown = back_->SetupBackMode(target);
    // Queued rather than called, so the question's modal dialog comes only after this call and the
    // button update have finished.
    wxQueueEvent(&frame_, new wxCommandEvent(kAfterInstallEvent));
    ShowBackButton(shown);
}

void FrameBack::OnBack()
{
    // Stopping may end the performance, which may go back again.
    if (goingBack_)
        return;
    goingBack_ = true;
    FrameForBack frame(frame_);
    // Only the option value 1 switches each behaviour on; any other value leaves it off.
    back_->Back(options_.autoStopBack == 1, options_.minimizeOnBack == 1, frame);
    goingBack_ = false;
}

void FrameBack::EndOfPerformance(bool keepWindow)
{
    if (!keepWindow && options_.autoBackStop == 1)
        OnBack();
}

bool FrameBack::OnCommand(int id)
{
    if (!IsBackCommand(id))
        return false;
    OnBack();
    return true;
}

bool FrameBack::OnUpdate(int id, wxUpdateUIEvent& event)
{
    if (!IsBackCommand(id))
        return false;
    event.Enable(back_->CanGoBack());
    return true;
}

void FrameBack::OnAfterInstall()
{
    int answer = wxID_CANCEL;
    {
        // The dialog is scoped so it is destroyed before the answer can close or iconize the
        // frame. Any answer other than OK counts as no.
        CSuccess question(back_->Target(), &frame_);
        answer = question.ShowModal();
    }
    switch (AfterInstallChoice(answer == wxID_OK, back_->Target())) {
    case AfterInstallAction::kMinimize: frame_.Iconize(true); break;
    case AfterInstallAction::kClose: frame_.Close(); break;
    case AfterInstallAction::kPlay: frame_.RunCommand(kCmdPlay); break;
    }
}

} // namespace app
