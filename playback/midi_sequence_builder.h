// MidiSequenceBuilder: turns a score context into timed MIDI data for any
// MidiDataWriter: part and channel set-up, tempo, the time-ordered note-off
// queue, guitar strums, grace notes and the closing of a build, driven by
// the steps a score cursor reports (MidiBuildInput).
#pragma once

#include "playback/midi_build_input.h"
#include "playback/midi_data_writer.h"
#include "playback/timeline.h"

#include <cstdint>
#include <span>
#include <vector>

namespace score {
struct ScoreContext;
} // namespace score

namespace playback {

class PartInstrumentTable;
class PropPageMIDI;

// MidiPart flags.
enum MidiPartFlag : uint32_t {
    kPartSharingMask = 3,
    kPartBorrowsChannel = 1,    // plays on another part's channel
    kPartLendsChannel = 2,      // another part plays on its channel
    kPartShortenTouching = 4,   // shorten notes that run into the next one
    kPartMono = 8,
    kPartGuitar = 16,
    kPartStrummedChords = 32,
};

struct MidiPart {
    int32_t transposition = 0;   // semitones added to every note
    int32_t sounding = 0;        // notes sounding now
    int32_t polyphony = 0;       // most notes that sounded at once
    int32_t channel = 0;
    int32_t program = 0;
    int32_t shortLength = 1;     // ticks a note of length 1 sounds
    uint32_t flags = 0;
};

struct HeldNote {
    uint8_t channel;
    uint8_t note;
};

struct StrumState {
    std::vector<uint8_t> notes;
    size_t position = 0;         // next note to play
    size_t played = 0;           // notes to release when the strum is flushed
    std::vector<HeldNote> held;  // those notes, kept apart from the next chord's
    bool active = false;         // a strum may start at time 0
    int32_t time = 0;            // time of the next strum note
    int32_t channel = 0;
    int32_t part = -1;           // whose note-offs these are; -1 for the chord part's strum
    int32_t step = 0;
    int32_t velocity = 80;
    int32_t endTime = 0;         // 0: released by FlushStrum
};

// What the part set-up needs to know of one voice.
struct VoiceInstrument {
    int instrumentNumber;        // index into the part instrument table
};

// Queue entries of notes that belong to no part: the unpitched percussion
// note on the percussion channel.
inline constexpr int kPercussionNoteOffPart = 0xFFFF;
inline constexpr int kUnpitchedPercussionNote = 37;
inline constexpr int kMonoModeController = 126;

class MidiSequenceBuilder {
public:
    MidiSequenceBuilder(const PropPageMIDI& settings, const PartInstrumentTable& instruments);

    // One whole build: the counting pass, the start events, the main pass and
    // the closing. Returns the last time written, 0 on failure (the writer's
    // output is then discarded). `chordPoints` (optional) tells whether chord
    // symbols were strummed at intermediate time points.
    int32_t Build(MidiDataWriter& writer, const MidiBuildInput& input, bool* chordPoints = nullptr);
    // The build of a score context: the voices of `voiceMask` (all others
    // with `otherInstruments`; all voices for a mask of 0), walked with the
    // context's cursor. `allVoices` walks an event table of every voice for
    // the time of the build and lets chord strums start at every step. Sets
    // the context's chord-point flag. Returns the last time written, 0 on
    // failure (the writer's output is then discarded).
    int32_t Build(MidiDataWriter& writer, score::ScoreContext* context, uint32_t voiceMask, bool allVoices,
                  bool otherInstruments);

    // Begins a build into `writer`; `voices` parts are made.
    bool Begin(MidiDataWriter& writer, int tempoChanges, int voices);

    // Part set-up at the start tempo: program, class, transposition, short
    // length and channel of every voice part. The parts' polyphony and
    // strummed-chords flag come from the counting pass.
    void SetUpParts(std::span<const VoiceInstrument> voices, int64_t startTempo);
    // Adds the separate chord part when the score has chords, no voice is a
    // guitar, a channel is free and the "Guitar Chords" option asks for it.
    bool ChooseChordPart(bool scoreHasChords);
    // Mono mode, shortening flags and program changes at time 0.
    bool WriteStartEvents();

    // Writes a tempo change when the tempo in quarter notes per minute
    // differs from the current one. A tempo or beat of 0 or less is no tempo.
    bool SetTempo(int tempo, int beat, int32_t time);
    void SetPendingTempo(int tempo, int beat);
    bool HasPendingTempo() const { return pendingTempo_ != 0; }
    bool WritePendingTempo(int32_t time);

    // Keeps the output in time order: due strum notes, then due note-offs,
    // then (status not 0) a pending tempo and the event.
    bool Emit(int32_t time, int status, int channel, int data1, int data2);
    // Takes every queued note-off due at or before `to`, in time order,
    // writing them when `output` is set. `lastTaken` gets the time of the
    // last one taken.
    bool FlushNoteOffs(int32_t to, bool output, int32_t* lastTaken = nullptr);
    // A note-off of `note` of `part` at `time`, never before `noteOnTime` + 1.
    void QueueNoteOff(int32_t time, int note, int part, int32_t noteOnTime);
    // The sounding note of a written pitch of `part`, in 0-127.
    int SoundingNote(int part, int pitch) const;
    // A note of `part`: note-on now, its note-off queued at `end`.
    bool PlayNote(int part, int32_t time, int pitch, int velocity, int32_t end);
    // An unpitched note: the percussion note on the percussion channel, with
    // its note-off.
    bool PlayUnpitched(int32_t time, int velocity, int32_t end);

    // Strums.
    void SetStrumNotes(std::span<const uint8_t> notes);
    void StrumBegin(int channel, int32_t time);
    void StrumStart(int channel, int part, int32_t time, int velocity, int32_t length);
    bool StrumAdvance(int32_t time);
    bool FlushStrum(int32_t time);

    // Closes a build at `endTime`: the output up to it, every remaining
    // note-off, End and Finish. Returns the last time written, or 0 after a
    // failure (the writer's output is then discarded).
    int32_t Close(int32_t endTime);
    // Gives the build up.
    void Fail();

    int32_t LastWrittenTime() const { return lastWritten_; }
    int32_t CurrentTempo() const { return tempo_; }
    int ChordPart() const { return chordPart_; }
    int GuitarParts() const { return guitarParts_; }
    int ChannelsTaken() const { return channelsTaken_; }
    std::vector<MidiPart>& Parts() { return parts_; }
    const std::vector<MidiPart>& Parts() const { return parts_; }
    const StrumState& Strum() const { return strum_; }
    CScore& NoteOffQueue() { return noteOffs_; }

    // Writes that time passes up to `time` without an event.
    bool AdvanceTo(int32_t time);
    // How early the notes of step `index` sound: 0 unless it is a grace-note
    // step, else bounded by the gap since `previousTime` and by the tempo.
    int32_t GraceLead(const MidiBuildInput& input, size_t index, int32_t previousTime) const;

private:
    struct NoteEnd {
        bool found = false;
        int32_t time = 0;       // the step where the voice sounds again
        int32_t previous = 0;   // the step before it
        size_t index = 0;
    };
    void Reset(size_t voices);
    bool AnyGuitarSounding() const;
    // The counting pass: tempo changes, chords, polyphony; returns the end time.
    int32_t CountPass(const MidiBuildInput& input, int* tempoChanges, bool* hasChords);
    NoteEnd FindNoteEnd(const MidiBuildInput& input, size_t from, int32_t target, size_t voice) const;
    bool MainPass(const MidiBuildInput& input, bool hasChords, int32_t endTime, bool* chordPoints);

    // FlushNoteOffs, writing nothing later than `latest`.
    bool TakeNoteOffs(int32_t to, bool output, int32_t* lastTaken, int32_t latest);
    int NextFreeChannel();
    int ChannelOfNoteOff(int part) const;

    const PropPageMIDI& settings_;
    const PartInstrumentTable* instruments_;
    int32_t tempo_ = 0;
    int pendingTempo_ = 0;
    int pendingBeat_ = 0;
    int64_t lastTempoProduct_ = 0;
    StrumState strum_;
    int chordPart_ = -1;
    int guitarParts_ = 0;
    int channelsTaken_ = 0;
    int nextChannel_ = 0;
    size_t voiceCount_ = 0;
    CScore noteOffs_;
    std::vector<MidiPart> parts_;
    MidiDataWriter* writer_ = nullptr;
    int32_t lastWritten_ = 0;
};

} // namespace playback
