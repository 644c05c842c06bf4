// MIDI output devices: the built-in synthesizer (FluidSynth with the General
// MIDI soundfont, played into a PCM sink) as device -1, then each writable
// ALSA sequencer port. An open device takes single messages at once and
// plays a stream: chained buffers of timed events in MIDI ticks, with tempo
// events and callbacks on flagged events and on finished buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PcmSink;

// Result numbers, with the values the players' callers already test for.
inline constexpr int kMidiNoError = 0;
inline constexpr int kMidiError = 1;            // unspecified failure
inline constexpr int kMidiBadDeviceId = 2;      // no such device
inline constexpr int kMidiNotEnabled = 3;       // the device is not open
inline constexpr int kMidiAllocated = 4;        // the device is in use
inline constexpr int kMidiNoDriver = 6;         // the synthesizer module cannot be loaded
inline constexpr int kMidiNoMemory = 7;
inline constexpr int kMidiInvalidParam = 11;
inline constexpr int kMidiStillPlaying = 65;    // buffers are still queued
inline constexpr int kMidiNotReady = 67;        // the device cannot take the message now

// The text of a result number (256 bytes at most).
std::string MidiErrorText(int error);

// The built-in synthesizer's device number.
inline constexpr int kMidiBuiltinDevice = -1;

// One stream event: delta ticks since the event before, a stream id (0), and
// the event word: parameters in bits 0-23 (a short message from its low byte
// up, or a tempo in microseconds per quarter note), type in bits 24-29, the
// callback flag in bit 30.
struct MidiStreamEvent {
    uint32_t delta;
    uint32_t streamId;
    uint32_t event;
};

inline constexpr uint32_t kMidiEventShortMessage = 0x00000000;
inline constexpr uint32_t kMidiEventTempo = 0x01000000;
inline constexpr uint32_t kMidiEventNop = 0x02000000;
inline constexpr uint32_t kMidiEventTypeMask = 0x3F000000;
inline constexpr uint32_t kMidiEventParameterMask = 0x00FFFFFF;
inline constexpr uint32_t kMidiEventCallback = 0x40000000;

// A buffer of stream events handed to an open device. The device sets
// `offset` (bytes played) and `done`; `user` is the owner's own.
struct MidiStreamBuffer {
    MidiStreamEvent* events = nullptr;
    uint32_t bufferLength = 0;    // bytes the events may fill
    uint32_t bytesRecorded = 0;   // bytes of events in the buffer
    void* user = nullptr;
    uint32_t offset = 0;
    bool queued = false;
    bool done = false;
};

// Notifications of a playing stream, called on the device's own thread
// (or on the thread that stops the stream). They must return at once.
class MidiStreamClient {
public:
    virtual ~MidiStreamClient() = default;
    // A flagged event has been heard; `offset` is the byte offset of that
    // event in `buffer`.
    virtual void OnStreamPosition(MidiStreamBuffer& buffer, uint32_t offset) = 0;
    // Every event of `buffer` has been played, or the stream was stopped.
    virtual void OnStreamBufferDone(MidiStreamBuffer& buffer) = 0;
};

// An open device. Single messages may be sent at any time; the stream is
// driven from one thread (the user-interface thread).
class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;

    // One short message: status in bits 0-7, data bytes in bits 8-15 and 16-23.
    virtual int ShortMessage(uint32_t message) = 0;
    // Every note on every channel is released.
    virtual int Reset() = 0;

    // Stream set-up: ticks per quarter note and tempo in microseconds per quarter note.
    virtual int SetTimeDivision(int ticksPerQuarter) = 0;
    virtual int SetTempo(uint32_t microsecondsPerQuarter) = 0;
    // Appends a buffer to the stream's queue; only while the stream is not playing.
    virtual int Queue(MidiStreamBuffer& buffer) = 0;
    // Plays (or continues) the queue.
    virtual int Restart() = 0;
    // Holds the stream where it is; sounding notes are released.
    virtual int Pause() = 0;
    // Ends the stream: every queued buffer comes back done (on the calling
    // thread), the queue is empty and every note is released.
    virtual int Stop() = 0;

    // During an OnStreamPosition call: the audio frame at which that
    // position's events sound, counted from the device's opening; -1 for a
    // device without audio frames.
    virtual int64_t ReportFrame() const { return -1; }
    // Frames rendered so far (built-in synthesizer only; -1 otherwise).
    virtual int64_t FramesRendered() const { return -1; }
};

// The devices of the machine, and how to open them.
class MidiOutDevices {
public:
    virtual ~MidiOutDevices() = default;
    // Devices 0 to Count() - 1; the built-in synthesizer is -1 and not counted.
    virtual int Count() = 0;
    // The device's product name; empty when it cannot be read.
    virtual std::string Name(int device) = 0;
    // Opens `device`; `client` (may be null) hears the stream's notifications.
    virtual int Open(int device, MidiStreamClient* client, std::unique_ptr<MidiOutPort>* port) = 0;
};

// How the built-in synthesizer sounds.
struct BuiltinSynthOptions {
    std::string soundFont;            // empty: the General MIDI soundfont we ship with
    bool reverb = true;
    bool chorus = true;
    double gain = 0.4;
    // Scales `gain` (0 to 1; empty: 1): the volume window's synthesizer line,
    // read by the engine thread before each block, so it acts on notes already sounding.
    std::function<float()> gainFactor;
    // The sink it plays into; empty: the sound card, or the null sink without one.
    std::function<std::unique_ptr<PcmSink>()> openSink;
    // The sink that takes over when that one fails, counting on from the
    // frames already played; empty: the null sink on the monotonic clock.
    // Called on the engine thread at once after the refused write (errno
    // still says why). One that gives no sink ends the sound: the engine
    // plays nothing more, no position is reported, and the owner, told so
    // by this call, stops the stream.
    std::function<std::unique_ptr<PcmSink>(int64_t framesBefore)> openFallbackSink;
    // An unpaced sink renders only while a stream plays; after the end of a
    // stream this many frames let the last notes ring out.
    int tailFrames = 44100 / 2;
    // Where the synthesizer module lies; empty: beside the running program.
    std::string moduleFolder;
};

// The module that holds the sound engine, loaded at the first opening.
inline constexpr const char* kSynthModuleFile = "vlmidisynth.so";

inline constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The machine's devices: the built-in synthesizer and the ALSA sequencer's
// writable ports (none when the sequencer is not there).
class SystemMidiOutDevices final : public MidiOutDevices {
public:
    explicit SystemMidiOutDevices(BuiltinSynthOptions options = {});
    ~SystemMidiOutDevices() override;

    int Count() override;
    std::string Name(int device) override;
    int Open(int device, MidiStreamClient* client, std::unique_ptr<MidiOutPort>* port) override;

    BuiltinSynthOptions& Options() { return options_; }
    // The ports are listed again at the next count (devices came or went).
    void Refresh() { listed_ = false; }

private:
    struct SequencerPort {
        int client;
        int port;
        std::string name;
    };
    void ListPorts();

    BuiltinSynthOptions options_;
    std::vector<SequencerPort> ports_;
    bool listed_ = false;
};

// The process's devices (the system's), used by the players unless a test
// gives them others.
MidiOutDevices& DefaultMidiOutDevices();

// Opens the built-in synthesizer alone.
// kMidiNoDriver when its module cannot be loaded (SynthModuleLoadFailure says why).
int OpenBuiltinSynth(const BuiltinSynthOptions& options, MidiStreamClient* client, std::unique_ptr<MidiOutPort>* port);
// The loader's reason for the last module that could not be loaded; empty after a load.
std::string SynthModuleLoadFailure();
// Opens a sequencer port (client:port) alone.
int OpenSequencerPort(int client, int port, MidiStreamClient* streamClient, std::unique_ptr<MidiOutPort>* out);

} // namespace platform
