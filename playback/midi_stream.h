// CMidiStream: the one MIDI player. A MusicPlayer and at the same time the
// MidiDataWriter the sequence builder writes the performance into: events
// go into a chain of fixed 16 KB blocks in stream format, which playing
// queues to the MIDI output device in one go. The device's callbacks turn
// into position reports (message 8023) and the end notification. The same
// object sends single messages at once (previews, tuner tones).
#pragma once

#include "playback/midi_data_writer.h"
#include "playback/music_player.h"
#include "platform/midi/midi_output.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace playback {

inline constexpr uint32_t kDefaultMidiTempo = 750000;   // microseconds per quarter note without a tempo event
inline constexpr size_t kMidiBlockBytes = 16384;
inline constexpr size_t kMidiBlockHeaderBytes = 64;
inline constexpr size_t kMidiEventsPerBlock = (kMidiBlockBytes - kMidiBlockHeaderBytes) / sizeof(platform::MidiStreamEvent);
inline constexpr const char* kMidiPlayerName = "MIDI";

class CMidiStream final : public MusicPlayer, public MidiDataWriter, private platform::MidiStreamClient {
public:
    // Plays through `devices` (the machine's when null).
    explicit CMidiStream(platform::MidiOutDevices* devices = nullptr);
    ~CMidiStream() override;

    // The program's one MIDI stream.
    static CMidiStream& Instance();

    // MusicPlayer.
    uint32_t GetPosition() override { return time_.load(std::memory_order_acquire); }
    int Play(uint32_t from, uint32_t to, int track) override;
    int StartTimer(uint32_t from, uint32_t to) override;
    int Stop() override;
    uint32_t Pause() override;
    int Resume() override;
    int Seek(uint32_t position, bool wait) override;
    void Reset() override;
    void Close() override;
    uint32_t MsToTicks(uint32_t milliseconds) override;
    uint32_t GetLength() override { return length_; }

    // MidiDataWriter.
    bool ChannelEvent(int32_t time, int status, int channel, int data1, int data2) override;
    bool Tempo(uint32_t microsecondsPerQuarter, int32_t time) override;
    bool TimeSignature(int numerator, int32_t beatTicks, int32_t time) override;
    bool AdvanceTo(int32_t time) override;
    bool Begin(int tempoChanges, int parts) override;
    bool End(int32_t time) override;
    bool Finish() override;
    bool Discard() override;

    // Plays through `devices` from the next opening on (the machine's when
    // null); the stream is stopped and its device closed.
    void SetOutputDevices(platform::MidiOutDevices* devices);
    // The output device: -1 the built-in synthesizer, 0 and up the others.
    // An open stream keeps its device until it is closed.
    void SetDevice(int device);
    int GetDevice() const { return device_; }
    // Semitones added to every note but those of the percussion channel.
    void SetTransposition(int semitones) { transposition_ = semitones; }
    int GetTransposition() const { return transposition_; }
    // Plays numerator / denominator times as fast; 11 when either is 0.
    int SetTempoRatio(uint32_t numerator, uint32_t denominator);
    // One message at once; 0 or an error number.
    int SendShortMsg(int status, int channel, int data1, int data2);
    // The names of devices 0 and up ("[Unknown]" where a name cannot be read).
    std::vector<std::string> GetMidiOutDeviceNames();

    // Each start from the beginning is a new play; the end notification
    // carries its number, so that a notice left over from a stopped play is
    // told apart from the end of the current one.
    intptr_t PlayGeneration() const { return generation_.load(std::memory_order_acquire); }
    bool IsStaleNotice(intptr_t value) const { return value != PlayGeneration(); }
    // While a position report is delivered: the audio frame at which it
    // sounds (built-in synthesizer only; -1 otherwise).
    int64_t ReportFrame() const;

    // What was written, for tests and tools.
    std::vector<platform::MidiStreamEvent> Events() const;
    size_t BlockCount() const;
    bool HoldsSequence() const { return GetName() == kMidiPlayerName; }
    uint32_t TempoRatioNumerator() const { return ratioNumerator_; }
    uint32_t TempoRatioDenominator() const { return ratioDenominator_; }

private:
    struct EventBlock;
    struct TempoEntry {
        platform::MidiStreamEvent* event;
        uint32_t tempo;   // unscaled
    };

    // platform::MidiStreamClient, on the device's thread.
    void OnStreamPosition(platform::MidiStreamBuffer& buffer, uint32_t offset) override;
    void OnStreamBufferDone(platform::MidiStreamBuffer& buffer) override;

    platform::MidiStreamEvent* AllocEvent(int32_t time);
    void Rewind();
    int OpenPort(int device);
    int OpenStream();
    int StartStream();
    int FreeBlocks(bool deleteBlocks);
    int RescaleTempos(uint32_t numerator, uint32_t denominator);
    uint32_t FirstTempo() const;

    platform::MidiOutDevices* devices_;
    int device_ = platform::kMidiBuiltinDevice;
    // One open device serves single messages and, while streamOpen_, the stream.
    std::unique_ptr<platform::MidiOutPort> port_;
    int portDevice_ = 0;
    bool streamOpen_ = false;

    EventBlock* first_ = nullptr;
    EventBlock* last_ = nullptr;
    std::atomic<uint32_t> time_{0};
    uint32_t length_ = 0;
    size_t tempoCapacity_ = 0;
    std::vector<TempoEntry> tempos_;
    std::atomic<size_t> tempoCursor_{0};

    // The walk of the position callback (device thread while playing).
    EventBlock* callbackBlock_ = nullptr;
    platform::MidiStreamEvent* callbackEvent_ = nullptr;
    platform::MidiStreamEvent* lastCallbackEnd_ = nullptr;

    uint32_t ratioNumerator_ = 1;
    uint32_t ratioDenominator_ = 1;
    bool queued_ = false;
    int transposition_ = 0;
    std::atomic<intptr_t> generation_{0};
};

} // namespace playback
