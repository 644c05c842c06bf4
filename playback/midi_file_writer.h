// MidiFile: a MidiDataWriter that writes a Standard MIDI File of format 0
// (one track, 48 ticks per quarter note) for "Save as MIDI file" and the
// command-line MIDI export.
#pragma once

#include "platform/file_access.h"
#include "playback/midi_data_writer.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace score {
struct ScoreContext;
} // namespace score

namespace playback {

class PartInstrumentTable;
class PropPageMIDI;

// Byte layout of the file's start: header chunk, then the track chunk header
// whose length End fills in.
inline constexpr long kMidiFilePreludeSize = 22;
inline constexpr long kMidiFileTrackLengthOffset = 18;
// A delta time is at most four 7-bit groups.
inline constexpr int64_t kMidiMaxDelta = (int64_t{1} << 28) - 1;
// Tempo meta events carry three bytes.
inline constexpr uint32_t kMidiMaxTempo = 0xFFFFFF;

class MidiFile : public MidiDataWriter {
public:
    // Starts a file that replaces `path` when Finish succeeds (nothing for an
    // empty path); throws FileException when it cannot be created there or
    // `path` names something other than a regular file.
    explicit MidiFile(std::filesystem::path path);
    ~MidiFile() override;
    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    bool ChannelEvent(int32_t time, int status, int channel, int data1, int data2) override;
    bool Tempo(uint32_t microsecondsPerQuarter, int32_t time) override;
    bool TimeSignature(int numerator, int32_t beatTicks, int32_t time) override;
    bool AdvanceTo(int32_t time) override;
    bool Begin(int tempoChanges, int parts) override;
    bool End(int32_t time) override;
    bool Finish() override;
    bool Discard() override;

    const std::filesystem::path& Path() const { return path_; }

    // Writes a score range into `file` through a builder made for it (the
    // arguments as MidiSequenceBuilder::Build takes them). Returns the build's
    // result: the last time written, 0 when the build failed and the target
    // was left as it was.
    static int32_t WriteScore(MidiFile& file, score::ScoreContext* context, uint32_t voiceMask, bool allVoices,
                              bool otherInstruments, const PropPageMIDI& settings,
                              const PartInstrumentTable& instruments);

    // The power of two of the time signature's denominator for a beat of
    // `beatTicks`, or nothing when the beat has no such form (dotted beats,
    // beats of a double whole note or longer).
    static std::optional<int> DenominatorPower(int32_t beatTicks);

private:
    bool WriteBytes(const void* bytes, size_t count);
    bool WriteDelta(int64_t time);
    bool WriteMeta(int64_t time, uint8_t type, const uint8_t* data, uint8_t length);
    // The file being written; null once finished or discarded.
    std::FILE* Stream() const { return output_.Stream(); }

    int runningStatus_ = 0;
    int64_t lastTime_ = 0;
    std::filesystem::path path_;
    platform::ReplacementFile output_; // written beside path_, renamed over it by Finish
};

} // namespace playback
