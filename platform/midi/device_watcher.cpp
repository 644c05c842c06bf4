// Listening to the ALSA sequencer's announcements.
#include "platform/midi/device_watcher.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace platform {

namespace {

// Installed as ALSA's library-wide error handler, so failures such as a missing sequencer print
// nothing; it drops every report.
void QuietError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// Kept behind a unique_ptr so the watcher thread can hold a raw pointer to it that stays valid
// until the destructor has joined that thread; `wake` is a pipe whose write end the destructor
// uses to end Run.
struct MidiDeviceWatcher::State {
    snd_seq_t* seq = nullptr;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::function<void()> changed;

    void Run()
    {
        // Polls the sequencer's own descriptors plus the pipe's read end, which is placed last at
        // index `count`.
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
        snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(count), POLLIN);
        fds[static_cast<size_t>(count)] = pollfd{wake[0], POLLIN, 0};
        for (;;) {
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // The pipe is checked before the events, so shutdown wins over pending announcements;
            // a written byte and end-of-file both make it readable.
            if (fds[static_cast<size_t>(count)].revents)
                return;
            bool announced = false;
            snd_seq_event_t* event = nullptr;
            // Drains every event already received; because the handle is nonblocking, reading an
            // empty input fails instead of waiting. `changed` runs once per batch, however many
            // clients or ports came or went.
            while (snd_seq_event_input(seq, &event) >= 0 && event) {
                switch (event->type) {
                case SND_SEQ_EVENT_CLIENT_START:
                case SND_SEQ_EVENT_CLIENT_EXIT:
                case SND_SEQ_EVENT_PORT_START:
                case SND_SEQ_EVENT_PORT_EXIT:
                    announced = true;
                    break;
                default:
                    break;
                }
                if (snd_seq_event_input_pending(seq, 0) <= 0)
                    break;
            }
            if (announced && changed)
                changed();
        }
    }
};

MidiDeviceWatcher::MidiDeviceWatcher(std::function<void()> changed) : state_(std::make_unique<State>())
{
    state_->changed = std::move(changed);
    snd_lib_error_set_handler(QuietError);
    // Nonblocking input lets Run drain the queue without stalling after the last event. On failure
    // no thread starts and Listening stays false.
    if (snd_seq_open(&state_->seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        state_->seq = nullptr;
        return;
    }
    snd_seq_set_client_name(state_->seq, "Velmora device watch");
    // Writable so that the system announce port can deliver to it; NO_EXPORT keeps it out of port
    // listings, and ListPorts skips such ports.
    const int port = snd_seq_create_simple_port(state_->seq, "announcements",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 || snd_seq_connect_from(state_->seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0 ||
        pipe(state_->wake) != 0) {
        snd_seq_close(state_->seq);
        state_->seq = nullptr;
        return;
    }
    // Started last, once the handle and the pipe are ready, because Run reads them without locks.
    state_->thread = std::thread([state = state_.get()] { state->Run(); });
}

MidiDeviceWatcher::~MidiDeviceWatcher()
{
    // Only a started thread has an open pipe to signal.
    if (state_->thread.joinable()) {
        const char byte = 0;
        if (write(state_->wake[1], &byte, 1) != 1) {
            // The pipe is ours; a failed write leaves the thread blocked, so
            // close the write end to wake it with end-of-file.
            close(state_->wake[1]);
            state_->wake[1] = -1;
        }
        state_->thread.join();
    }
    // Descriptors still at -1, either never opened or already closed, are skipped.
    for (int fd : state_->wake) {
        if (fd >= 0)
            close(fd);
    }
    if (state_->seq)
        snd_seq_close(state_->seq);
}

bool MidiDeviceWatcher::Listening() const
{
    return state_->thread.joinable();
}

} // namespace platform
