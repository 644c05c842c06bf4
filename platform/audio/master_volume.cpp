// The system's output volume over ALSA's simple mixer interface.
#include "platform/audio/master_volume.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace platform {

// Example with a range of 0 to 87: value 44 gives 100 * 44 / 87 = 50.57, which rounds to 51.
// Values outside the range clamp to 0 or 100, and an empty range gives 0.
int PercentOfRange(long value, long minimum, long maximum)
{
    if (maximum <= minimum)
        return 0;
    if (value <= minimum)
        return 0;
    if (value >= maximum)
        return 100;
    return static_cast<int>(std::lround(100.0 * double(value - minimum) / double(maximum - minimum)));
}

// The inverse: 51 percent of 0 to 87 gives 44.37, which rounds to 44, so here a round trip returns
// the same raw value.
long ValueOfPercent(int percent, long minimum, long maximum)
{
    if (percent <= 0 || maximum <= minimum)
        return minimum;
    if (percent >= 100)
        return maximum;
    return minimum + std::lround(double(maximum - minimum) * percent / 100.0);
}

MasterVolume::MasterVolume(const std::string& card, const std::string& element)
{
    if (snd_mixer_open(&mixer_, 0) < 0) {
        mixer_ = nullptr;
        return;
    }
    snd_mixer_selem_id_t* id = nullptr;
    // Any failure from here on closes the mixer and leaves element_ null. Available tests
    // element_, and every other call does nothing while it is null.
    if (snd_mixer_attach(mixer_, card.c_str()) < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0
        || snd_mixer_load(mixer_) < 0 || snd_mixer_selem_id_malloc(&id) < 0) {
        snd_mixer_close(mixer_);
        mixer_ = nullptr;
        return;
    }
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, element.c_str());
    snd_mixer_elem_t* found = snd_mixer_find_selem(mixer_, id);
    snd_mixer_selem_id_free(id);
    // A range whose maximum is not above its minimum is refused, so the percent conversions never
    // divide by zero.
    if (found && snd_mixer_selem_has_playback_volume(found)
        && snd_mixer_selem_get_playback_volume_range(found, &minimum_, &maximum_) == 0 && maximum_ > minimum_) {
        element_ = found;
    } else {
        snd_mixer_close(mixer_);
        mixer_ = nullptr;
    }
}

MasterVolume::~MasterVolume()
{
    StopWatch();
    if (mixer_)
        snd_mixer_close(mixer_);
}

std::optional<int> MasterVolume::Percent()
{
    std::lock_guard lock(mutex_);
    if (!element_)
        return std::nullopt;
    long value = 0;
    // Only the front-left channel is read and taken as the level of the whole element, while
    // SetPercent writes every channel.
    if (snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return std::nullopt;
    return PercentOfRange(value, minimum_, maximum_);
}

void MasterVolume::SetPercent(int percent)
{
    std::lock_guard lock(mutex_);
    if (element_)
        snd_mixer_selem_set_playback_volume_all(element_, ValueOfPercent(percent, minimum_, maximum_));
}

std::optional<bool> MasterVolume::Muted()
{
    std::lock_guard lock(mutex_);
    if (!element_ || !snd_mixer_selem_has_playback_switch(element_))
        return std::nullopt;
    int on = 1;
    if (snd_mixer_selem_get_playback_switch(element_, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
        return std::nullopt;
    // The playback switch is on while sound plays, so a value of 0 means muted.
    return on == 0;
}

void MasterVolume::SetMuted(bool muted)
{
    std::lock_guard lock(mutex_);
    if (element_ && snd_mixer_selem_has_playback_switch(element_))
        snd_mixer_selem_set_playback_switch_all(element_, muted ? 0 : 1);
}

void MasterVolume::Watch(std::function<void(int, bool)> changed)
{
    // Joins the old thread before changed_ is replaced, because that thread calls changed_.
    StopWatch();
    if (!element_ || !changed)
        return;
    changed_ = std::move(changed);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return;
    // Reset before the thread starts. If eventfd fails there is no thread, and the next StopWatch
    // clears changed_.
    stopping_ = false;
    watcher_ = std::thread([this] { WatchLoop(); });
}

void MasterVolume::StopWatch()
{
    if (watcher_.joinable()) {
        stopping_ = true;
        uint64_t one = 1;
        // The eventfd write makes the watch thread's poll return, so the thread sees stopping_ and
        // ends. The fd is closed only after the join.
        [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    changed_ = nullptr;
}

void MasterVolume::WatchLoop()
{
    while (!stopping_) {
        // The mixer's descriptors are fetched again on each pass, under the lock, with the wake fd
        // always at index 0.
        std::vector<pollfd> fds(1);
        fds[0] = {wakeFd_, POLLIN, 0};
        {
            std::lock_guard lock(mutex_);
            int count = snd_mixer_poll_descriptors_count(mixer_);
            if (count > 0) {
                fds.resize(1 + static_cast<size_t>(count));
                snd_mixer_poll_descriptors(mixer_, fds.data() + 1, static_cast<unsigned>(count));
            }
        }
        // Blocks with no timeout until the wake fd or a mixer descriptor is ready. A failed poll
        // just goes round again.
        if (poll(fds.data(), fds.size(), -1) < 0 || stopping_)
            continue;
        int percent = 0;
        bool muted = false;
        {
            std::lock_guard lock(mutex_);
            unsigned short events = 0;
            if (fds.size() > 1)
                snd_mixer_poll_descriptors_revents(mixer_, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), &events);
            if (events & (POLLERR | POLLHUP | POLLNVAL))
                break;   // the card went away
            // Only the wake fd was ready, or the mixer reported nothing.
            if (events == 0)
                continue;
            // Processes the pending events, so the values read below are the changed ones.
            snd_mixer_handle_events(mixer_);
            long value = 0;
            snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &value);
            percent = PercentOfRange(value, minimum_, maximum_);
            int on = 1;
            if (snd_mixer_selem_has_playback_switch(element_))
                snd_mixer_selem_get_playback_switch(element_, SND_MIXER_SCHN_FRONT_LEFT, &on);
            muted = on == 0;
        }
        // The callback runs after the lock is released, so it may call Percent or SetPercent
        // without blocking on the same mutex.
        changed_(percent, muted);
    }
}

} // namespace platform
