// The main frame's start delay: the popup at the Play button's arrow that
// chooses it, and the wait before the music starts.
#pragma once

#include <wx/gdicmn.h>
#include <wx/timer.h>

namespace app {

class CMainFrame;

class FrameStartDelay {
public:
    explicit FrameStartDelay(CMainFrame& frame);

    // Once the frame's toolbar exists: the Play button's arrow opens the popup.
    void Init();
    // Play: pauses the music that plays, else starts it at once or when the
    // delay has passed.
    void OnPlay();
    // Stop, or the frame closing: a wait ends without playing.
    void Cancel();
    void ShowMenu(const wxPoint& screenPoint);
    int Delay() const { return delay_; }
    void SetDelay(int milliseconds) { delay_ = milliseconds; }
    bool Waiting() const { return timer_.IsRunning(); }

private:
    CMainFrame& frame_;
    wxTimer timer_;
    int delay_ = 0;
};

} // namespace app
