// The frame's session, play state and speed.
#include "app/performance_control.h"

namespace app {

PerformanceControl::~PerformanceControl()
{
    // The destructor goes through EndSession, so a live session is stopped before the unique_ptr
    // releases it.
    EndSession();
}

PlaybackSession& PerformanceControl::EnsureSession()
{
    if (!session_) {
        session_ = makeSession_();
        // A speed that SessionTempo stored while there was no session is passed on as soon as one
        // is made. Its result is not checked, and the stored speed is cleared either way.
        if (waitingTempo_)
            session_->SetTempoRatio(waitingTempo_->first, waitingTempo_->second);
        waitingTempo_.reset();
    }
    return *session_;
}

void PerformanceControl::EndSession()
{
    if (session_)
        session_->Stop();
    session_.reset();
}

void PerformanceControl::PauseOrResume()
{
    if (!session_)
        return;
    if (state_ == kShowPlaying)
        session_->Pause();
    else if (state_ == kShowPaused)
        session_->Resume();
    // The shown state is read back from the session rather than assumed, because a resume the
    // session cannot carry out leaves it paused.
    state_ = session_->State();
}

void PerformanceControl::Stop()
{
    if (session_)
        session_->Stop();
    // The shown state becomes stopped even when there is no session.
    state_ = kShowStopped;
}

bool PerformanceControl::SessionTempo::SetTempoRatio(uint32_t numerator, uint32_t denominator)
{
    if (owner_.session_)
        return owner_.session_->SetTempoRatio(numerator, denominator);
    // Without a session, a zero part is refused here, as the session itself would refuse it. A
    // later speed replaces one already waiting.
    if (numerator == 0 || denominator == 0)
        return false;
    owner_.waitingTempo_ = {numerator, denominator};
    return true;
}

} // namespace app
