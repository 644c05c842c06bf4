// Arrivals and departures of MIDI devices: a thread that listens on the ALSA
// sequencer's announce port and reports each client or port that comes or
// goes. Without a sequencer nothing is reported.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class MidiDeviceWatcher {
public:
    // `changed` runs on the watcher's own thread and must return at once.
    explicit MidiDeviceWatcher(std::function<void()> changed);
    // Stops and joins the thread.
    ~MidiDeviceWatcher();
    MidiDeviceWatcher(const MidiDeviceWatcher&) = delete;
    MidiDeviceWatcher& operator=(const MidiDeviceWatcher&) = delete;

    // True when the announce port is being listened to.
    bool Listening() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
