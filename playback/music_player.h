// MusicPlayer: the abstract player that every source of sound a performance
// can follow stands behind (the MIDI stream, a CD drive, an audio file), its
// play states, and the one owner that all players post their notifications to.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace playback {

// Play states.
enum PlayState : int {
    kPlayUnavailable = 0,   // nothing to play
    kPlayReady = 1,         // something to play, not positioned yet
    kPlayStopped = 2,
    kPlayPaused = 3,
    kPlayPlaying = 4,
    kPlayStopping = 5,      // a stop asked while a new start is on its way
};

// Notifications the players post, with the numbers the main frame handles.
inline constexpr unsigned kPlayPositionMessage = 8023;   // status 0, value the position
inline constexpr unsigned kMciNotifyMessage = 0x3B9;     // MM_MCINOTIFY
inline constexpr uintptr_t kMciNotifySuccessful = 1;

// Where the players' notifications go: the main frame queues them as window
// events. Called from any thread (the MIDI engine's included); must return
// at once, without waiting for the window side.
class PlayerEventSink {
public:
    virtual ~PlayerEventSink() = default;
    virtual void PostPlayerMessage(unsigned message, uintptr_t status, intptr_t value) = 0;
};

class MusicPlayer {
public:
    MusicPlayer();
    virtual ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Positions, spans and lengths are in the player's own unit: MIDI ticks
    // (48 per quarter note) for the MIDI stream, 40 ms units for the others.
    virtual uint32_t GetPosition() = 0;
    // `to` 0 plays to the end; `track` -1 is the current track. 0 or an error number.
    virtual int Play(uint32_t from, uint32_t to, int track) = 0;
    // One call of the performance's tick after the span from `from` to `to`:
    // the timer's id, 0 when none could be set.
    virtual int StartTimer(uint32_t from, uint32_t to) = 0;
    virtual int Stop() = 0;
    // The position at which playback paused; 0 when it could not pause.
    virtual uint32_t Pause() = 0;
    virtual int Resume() = 0;
    virtual int Seek(uint32_t position, bool wait) = 0;
    // Back to the initial state: no name, unavailable.
    virtual void Reset();
    // Releases the device or output handle.
    virtual void Close() = 0;
    virtual uint32_t MsToTicks(uint32_t milliseconds) = 0;
    virtual uint32_t GetLength() = 0;

    // Read from the players' own threads too.
    int GetState() const { return state_.load(std::memory_order_acquire); }
    void SetState(int state) { state_.store(state, std::memory_order_release); }
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The owner shared by every player; null leaves it unchanged.
    static void SetOwnerWindow(PlayerEventSink* owner);
    static PlayerEventSink* GetOwnerWindow();
    // No owner at all: for an owner that goes before the program ends.
    static void ClearOwnerWindow();
    // Posts to the owner when there is one.
    static void PostToOwner(unsigned message, uintptr_t status, intptr_t value);

    // Shows an MCI error under "Problem with CD Drive " and the player's
    // name; with `offerRetry` a Retry/Cancel question. True when Retry was chosen.
    bool ReportMciError(int error, bool offerRetry);

private:
    std::string name_;
    std::atomic<int> state_{kPlayUnavailable};
};

// The text of an MCI error number.
std::string MciErrorText(int error);

} // namespace playback
