// The window timers the players and the MIDI playback controller run on,
// behind a small interface: the main window supplies real ones, tests a
// virtual clock.
#pragma once

#include <cstdint>
#include <functional>

namespace playback {

// Each user has an id of its own, so one never replaces another's timer.
inline constexpr int kPreviewTimerId = 1;
inline constexpr int kCdWakeTimerId = 2;
inline constexpr int kAudioFileWakeTimerId = 3;

class TimerService {
public:
    virtual ~TimerService() = default;
    // Sets timer `id` (replacing one of the same id) to call `callback` on the
    // user-interface thread every `milliseconds`. False when none can be set.
    virtual bool SetTimer(int id, uint32_t milliseconds, std::function<void()> callback) = 0;
    virtual void KillTimer(int id) = 0;
    // Milliseconds of a monotonic clock.
    virtual uint32_t NowMilliseconds() = 0;
};

} // namespace playback
