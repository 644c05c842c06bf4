// ALSA sequencer ports as MIDI output devices: the engine sleeps to absolute
// deadlines on the monotonic clock and sends each event direct, unqueued.
#include "platform/audio/pcm_sink.h"
#include "platform/midi/engine_port.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace platform {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
// Longest sleep while playing, so that a pause or a tempo change is taken
// up soon.
constexpr int64_t kLongestSleep = 2'000'000;

// Plays through a sequencer client of its own, opened for each device: single messages and stream
// events are encoded and sent direct to the subscribers of its own port, which is connected to the
// target port.
class SequencerOutPort final : public EnginePort {
public:
    SequencerOutPort(MidiStreamClient* client, snd_seq_t* seq, int ownPort, snd_midi_event_t* encoder)
        : EnginePort(kNanosecondsPerSecond, client), seq_(seq), ownPort_(ownPort), encoder_(encoder)
    {
        // Started last, once the members that EngineLoop reads have been set.
        StartEngine();
    }

    ~SequencerOutPort() override
    {
        // The engine is joined first, so Send no longer shares the encoder with it; notes are then
        // released before the encoder and the handle are freed.
        StopEngine();
        Send(kEngineAllNotesOff);
        snd_midi_event_free(encoder_);
        snd_seq_close(seq_);
    }

private:
    void SendBytes(const unsigned char* bytes, long count)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Resetting drops any partial message or running status left from the last call, so each
        // call encodes exactly the bytes given; bytes that do not make a complete event send
        // nothing.
        snd_midi_event_reset_encode(encoder_);
        if (snd_midi_event_encode(encoder_, bytes, count, &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return;
        snd_seq_ev_set_source(&event, ownPort_);
        // Goes to every subscriber of the own port, which means the port connected in
        // OpenSequencerPort, and bypasses any queue, so timing comes only from the engine's
        // sleeps.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq_, &event);
    }

    void Send(uint32_t message)
    {
        if (message == kEngineAllNotesOff) {
            // On each of the 16 channels, sustain off (controller 64) comes before All Notes Off
            // (controller 123), so the pedal does not keep released notes sounding.
            for (unsigned char channel = 0; channel < 16; ++channel) {
                const unsigned char sustainOff[3] = {static_cast<unsigned char>(0xB0 | channel), 64, 0};
                const unsigned char notesOff[3] = {static_cast<unsigned char>(0xB0 | channel), 123, 0};
                SendBytes(sustainOff, 3);
                SendBytes(notesOff, 3);
            }
            return;
        }
        // The status comes from the low byte; the data bytes are masked to 7 bits so stray high
        // bits cannot turn them into status bytes.
        unsigned char bytes[3] = {static_cast<unsigned char>(message), static_cast<unsigned char>((message >> 8) & 0x7F),
                                  static_cast<unsigned char>((message >> 16) & 0x7F)};
        int status = bytes[0] & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) take one data byte; every other status
        // is sent with three bytes.
        SendBytes(bytes, status == 0xC0 || status == 0xD0 ? 2 : 3);
    }

    void EngineLoop() override
    {
        // `last` is the clock reading up to which time has already been given to the schedule.
        int64_t last = MonotonicNanoseconds();
        while (!QuitRequested()) {
            bool wasRunning = running_;
            // When a hold is taken over, every note is released on the engine thread.
            running_ = FollowRunRequest([this] { Send(kEngineAllNotesOff); });
            int64_t now = MonotonicNanoseconds();
            // Held time is not played: on resuming, counting restarts from the current reading.
            if (running_ && !wasRunning)
                last = now;
            uint32_t message = 0;
            // Single messages go out before stream events, even while the stream is held.
            while (TakeMessage(&message))
                Send(message);
            if (!running_ || schedule_.Finished()) {
                // Sleeps until a message arrives or the run request differs from the one the
                // engine follows; StopEngine's wake also ends it.
                WaitWhile([this] { return !HasMessages() && RunRequestedNow() == running_; });
                continue;
            }
            // The nanoseconds elapsed since the last pass go to the schedule, and every event then
            // due is taken in one go.
            schedule_.Advance(now - last);
            last = now;
            MidiStreamSchedule::Due due;
            while (schedule_.TakeDue(&due)) {
                if (due.hasEvent) {
                    // Only short messages are sent; tempo events were already applied by TakeDue,
                    // and nop events send nothing.
                    if ((due.event & kMidiEventTypeMask) == kMidiEventShortMessage)
                        Send(due.event & kMidiEventParameterMask);
                    if ((due.event & kMidiEventCallback) && client_)
                        client_->OnStreamPosition(*due.buffer, due.offset);
                }
                if (due.bufferDone) {
                    due.buffer->done = true;
                    if (client_)
                        client_->OnStreamBufferDone(*due.buffer);
                }
            }
            int64_t next = schedule_.UnitsUntilNext();
            // A negative value means the queue just ran out; the loop goes round again and waits.
            if (next < 0)
                continue;
            // The deadline counts from the reading `now`, so the time spent sending events is not
            // added to the wait.
            SleepUntilNanoseconds(now + std::min(next, kLongestSleep));
        }
    }

    snd_seq_t* seq_;
    int ownPort_;
    snd_midi_event_t* encoder_;
    bool running_ = false;   // engine thread only
};

// Keeps ALSA's library-wide error reports quiet.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

snd_seq_t* OpenSequencer()
{
    snd_lib_error_set_handler(QuietAlsaError);
    snd_seq_t* seq = nullptr;
    // Opened in blocking mode, for output only.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, "Velmora");
    return seq;
}

} // namespace

int OpenSequencerPort(int client, int port, MidiStreamClient* streamClient, std::unique_ptr<MidiOutPort>* out)
{
    snd_seq_t* seq = OpenSequencer();
    if (!seq)
        return kMidiBadDeviceId;
    // Readable and open to read subscriptions, so that a connection from it to the target can be
    // made; events sent to its subscribers reach the target.
    int own = snd_seq_create_simple_port(seq, "Velmora output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_t* encoder = nullptr;
    // Every failure here, including an encoder that cannot be made, is reported as
    // kMidiBadDeviceId, which Open takes as a sign to list the ports again.
    if (own < 0 || snd_seq_connect_to(seq, own, client, port) < 0 || snd_midi_event_new(16, &encoder) < 0) {
        snd_seq_close(seq);
        return kMidiBadDeviceId;
    }
    *out = std::make_unique<SequencerOutPort>(streamClient, seq, own, encoder);
    return kMidiNoError;
}

SystemMidiOutDevices::SystemMidiOutDevices(BuiltinSynthOptions options) : options_(std::move(options)) {}

SystemMidiOutDevices::~SystemMidiOutDevices() = default;

void SystemMidiOutDevices::ListPorts()
{
    // Set first, so a missing sequencer gives an empty list that stays until Refresh is called or
    // an open fails.
    listed_ = true;
    ports_.clear();
    snd_seq_t* seq = OpenSequencer();
    if (!seq)
        return;
    int own = snd_seq_client_id(seq);
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_client_info_malloc(&clientInfo);
    snd_seq_port_info_malloc(&portInfo);
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq, clientInfo) >= 0) {
        int client = snd_seq_client_info_get_client(clientInfo);
        // The listing client itself and the system client are skipped.
        if (client == own || client == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq, portInfo) >= 0) {
            // A port must accept both direct writes and write subscriptions, because
            // OpenSequencerPort connects to it.
            constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((snd_seq_port_info_get_capability(portInfo) & kWritable) != kWritable)
                continue;
            // Hidden ports are skipped, among them the device watcher's announcement port.
            if (snd_seq_port_info_get_capability(portInfo) & SND_SEQ_PORT_CAP_NO_EXPORT)
                continue;
            // Device numbers are indexes into this list, so they can shift after the ports are
            // listed again.
            ports_.push_back({client, snd_seq_port_info_get_port(portInfo), snd_seq_port_info_get_name(portInfo)});
        }
    }
    snd_seq_port_info_free(portInfo);
    snd_seq_client_info_free(clientInfo);
    snd_seq_close(seq);
}

// The ports are listed lazily: at first use, and again after Refresh or a failed open.
int SystemMidiOutDevices::Count()
{
    if (!listed_)
        ListPorts();
    return static_cast<int>(ports_.size());
}

std::string SystemMidiOutDevices::Name(int device)
{
    // The built-in synthesizer has a fixed name and is not looked up.
    if (device == kMidiBuiltinDevice)
        return "Built-in synthesizer";
    if (device < 0 || device >= Count())
        return {};
    return ports_[static_cast<size_t>(device)].name;
}

int SystemMidiOutDevices::Open(int device, MidiStreamClient* client, std::unique_ptr<MidiOutPort>* port)
{
    if (device == kMidiBuiltinDevice)
        return OpenBuiltinSynth(options_, client, port);
    if (device < 0 || device >= Count())
        return kMidiBadDeviceId;
    const SequencerPort& target = ports_[static_cast<size_t>(device)];
    int result = OpenSequencerPort(target.client, target.port, client, port);
    // Only a failure to open the port marks the list stale; the open itself still fails.
    if (result == kMidiBadDeviceId)
        listed_ = false;   // the port went away: list again next time
    return result;
}

MidiOutDevices& DefaultMidiOutDevices()
{
    // Built on the first call with default options, and kept until the process exits.
    static SystemMidiOutDevices devices;
    return devices;
}

std::string MidiErrorText(int error)
{
    switch (error) {
    case kMidiNoError: return "The operation completed successfully.";
    case kMidiBadDeviceId: return "The MIDI output device does not exist.";
    case kMidiNotEnabled: return "The MIDI output device could not be started.";
    case kMidiAllocated: return "The sound output is in use or missing.";
    case kMidiNoDriver: {
        // The loader's reason is added to the message when there is one.
        std::string reason = SynthModuleLoadFailure();
        return "The built-in synthesizer could not be loaded" + (reason.empty() ? std::string(".") : " (" + reason + ").");
    }
    case kMidiNoMemory: return "There is not enough memory for the MIDI output.";
    case kMidiInvalidParam: return "A parameter passed to the MIDI output is invalid.";
    case kMidiStillPlaying: return "The MIDI output is still playing.";
    case kMidiNotReady: return "The MIDI output is busy; try again.";
    default: return "The MIDI output failed.";
    }
}

} // namespace platform
