// The frame's hold on the performance, without the toolkit: the players'
// session made on first use, the play state the frame shows, and the speed
// the tempo control sets, kept until a session is there to take it.
#pragma once

#include "app/play_controls.h"
#include "app/playback_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class PerformanceControl {
public:
    using SessionFactory = std::function<std::unique_ptr<PlaybackSession>()>;

    explicit PerformanceControl(SessionFactory makeSession) : makeSession_(std::move(makeSession)) { }
    // The session stops before it goes.
    ~PerformanceControl();
    PerformanceControl(const PerformanceControl&) = delete;
    PerformanceControl& operator=(const PerformanceControl&) = delete;

    // Null until something needed the players.
    PlaybackSession* Session() const { return session_.get(); }
    //! A speed set while there was no session reaches the one made here.
    PlaybackSession& EnsureSession();
    // Stops and drops the session (the frame's windows are going).
    void EndSession();

    ShownPlayState State() const { return state_; }
    void SetState(ShownPlayState state) { state_ = state; }
    // The frame or its session shows something other than stopped.
    bool AnythingPlaying() const { return state_ != kShowStopped || (session_ && session_->State() != kShowStopped); }
    // Pause while playing, resume while paused; the shown state follows the session.
    void PauseOrResume();
    void Stop();

    // A tempo-control position for the players; kRefused when they would not take it.
    TempoChangeResult ChangeTempo(int position) { return tempoChanger_.Change(position); }
    // Faster (+1) or Slower (-1) from the shown value: the new position.
    int StepTempo(TempoScale& scale, int shownValue, int step) const
    {
        return tempoChanger_.StepPosition(scale, shownValue, step);
    }

private:
    // The speed goes to the session; one not made yet takes it when it is.
    class SessionTempo : public TempoTarget {
    public:
        explicit SessionTempo(PerformanceControl& owner) : owner_(owner) { }
        bool SetTempoRatio(uint32_t numerator, uint32_t denominator) override;

    private:
        PerformanceControl& owner_;
    };

    SessionFactory makeSession_;
    std::unique_ptr<PlaybackSession> session_;
    std::optional<std::pair<uint32_t, uint32_t>> waitingTempo_;
    ShownPlayState state_ = kShowStopped;
    SessionTempo sessionTempo_{*this};
    TempoChanger tempoChanger_{sessionTempo_};
};

} // namespace app
