// The main frame's start delay: its popup and the wait before playing.
#include "app/ui/frame_start_delay.h"

#include "app/commands/frame_ids.h"
#include "app/play_controls.h"
#include "app/start_delay_rules.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_bar_combo.h"

#include <wx/menu.h>
#include <wx/utils.h>

namespace app {

FrameStartDelay::FrameStartDelay(CMainFrame& frame) : frame_(frame)
{
    // A one-shot timer: when the wait ends, playback starts.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { frame_.StartPlayback(); });
}

void FrameStartDelay::Init()
{
    // Without a toolbar, no popup is bound.
    if (CToolBarCombo* bar = frame_.ToolBarCombo()) {
        bar->Bind(wxEVT_TOOL_DROPDOWN, [this](wxCommandEvent& event) {
            // Other drop-downs are skipped so that other handlers still see them.
            if (FromWindowId(event.GetId()) != kCmdPlay) {
                event.Skip();
                return;
            }
            ShowMenu(wxGetMousePosition());
        });
    }
}

void FrameStartDelay::OnPlay()
{
    // ActionForPlay picks the action from the play state and the delay in milliseconds.
    switch (ActionForPlay(frame_.GetPlayState(), delay_)) {
    case PlayPress::kPause: frame_.PausePlayback(); break;
    case PlayPress::kStartNow: frame_.StartPlayback(); break;
    // StartOnce fires once; a second Play during the wait restarts it.
    case PlayPress::kWaitForDelay: timer_.StartOnce(delay_); break;
    }
}

void FrameStartDelay::Cancel()
{
    timer_.Stop();
}

void FrameStartDelay::ShowMenu(const wxPoint& screenPoint)
{
    wxMenu menu;
    ApplyMenuModel(StartDelayMenu(delay_), &menu);
    // The popup opens at the mouse position, converted to the frame's client coordinates.
    const int chosen = frame_.GetPopupMenuSelectionFromUser(menu, frame_.ScreenToClient(screenPoint));
    // Dismissing the popup gives wxID_NONE, which is passed on as choice 0.
    delay_ = StartDelayForChoice(chosen == wxID_NONE ? 0 : FromWindowId(chosen));
}

} // namespace app
