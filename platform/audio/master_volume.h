// The system's output volume: ALSA's "Master" simple mixer element of the
// default card, in percent, with its mute switch, and a watch thread that
// reports changes made elsewhere (another mixer, media keys).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;

namespace platform {

// Raw mixer values and percent, rounded to the nearest.
int PercentOfRange(long value, long minimum, long maximum);
long ValueOfPercent(int percent, long minimum, long maximum);

class MasterVolume {
public:
    // Opens the element on `card` ("default" unless told); without a card or
    // element the volume is unavailable and every call does nothing.
    explicit MasterVolume(const std::string& card = "default", const std::string& element = "Master");
    ~MasterVolume();
    MasterVolume(const MasterVolume&) = delete;
    MasterVolume& operator=(const MasterVolume&) = delete;

    bool Available() const { return element_ != nullptr; }
    std::optional<int> Percent();
    void SetPercent(int percent);
    std::optional<bool> Muted();
    void SetMuted(bool muted);

    // Calls `changed` (percent, muted) on the watch thread after each change
    // of the element; the callback must only post its work. Replaces an
    // earlier watch; an empty function stops watching.
    void Watch(std::function<void(int percent, bool muted)> changed);

private:
    void StopWatch();
    void WatchLoop();

    std::mutex mutex_;
    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_elem_t* element_ = nullptr;
    long minimum_ = 0;
    long maximum_ = 0;
    std::function<void(int, bool)> changed_;
    std::thread watcher_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace platform
