// The part instrument table: the current and original General MIDI program
// and the instrument class of every part of the open piece, and the fixed
// data about the 128 programs and the drum kit from which the sequence
// builder, note previews and the instruments dialog choose program, class
// and transposition.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace playback {

class PropPageMIDI;

// One row of the instrument data table.
struct InstrumentData {
    uint8_t lowestNote;        // not used by this system
    uint8_t highestNote;       // not used by this system
    int8_t transposition;      // semitones from written to sounding pitch
    uint8_t reserved1;
    uint16_t minimumMs;        // minimum sounding time of a short note
    uint16_t reserved2;
    uint16_t decayMs;
};

inline constexpr int kGeneralMidiPrograms = 128;
inline constexpr int kDrumKitProgram = 128;          // row of the drum kit, and the parts' drum program
inline constexpr int kNylonGuitarProgram = 24;
inline constexpr int kUnknownInstrument = 19;        // what GetInstrument gives for a missing part

enum InstrumentClass {
    kInstrumentOther = 0,
    kInstrumentVoice = 1,
    kInstrumentGuitar = 2,
    kInstrumentDrums = 3,
    kInstrumentPiano = 4,
};

// The data row of a program; any program outside 0-127 is played as the drum kit.
const InstrumentData& InstrumentDataFor(int program);
InstrumentClass ClassOfProgram(int program);

class PartInstrumentTable {
public:
    struct Entry {
        int32_t current;
        int32_t original;
        int32_t instrumentClass;
    };

    // Fills the table from the score's part programs (the program of part i is
    // byte 2 * i); never reads past `programs`.
    void SetInstruments(int count, std::span<const uint8_t> programs);
    // The same from the score model's program table (one value per part;
    // its low byte is the program, as in the file).
    void SetInstruments(std::span<const uint16_t> programs);
    // Fills it only when it is empty, so that a build without a document that
    // filled it still plays every part with its own program. True when filled.
    bool FillIfEmpty(int count, std::span<const uint8_t> programs);
    bool FillIfEmpty(std::span<const uint16_t> programs);
    // Program 128 or more (or below 0) restores the part's original program.
    void SetInstrument(int part, int program);
    // 19 and 19 for a part that does not exist.
    void GetInstrument(int part, int* current, int* original) const;
    int FindGuitarPart() const;
    int ChordProgram() const;
    // The program of instrument `number`; `instrumentClass` and
    // `transposition` may be null (a null transposition asks for none).
    int AssignProgram(int number, int* instrumentClass, int* transposition, bool atPitch) const;
    bool IsVocalsDownAnOctave() const;

    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& Entries() const { return entries_; }

    // The MIDI generation settings whose "Vocals Down an Octave" is followed;
    // none means the option is off.
    void SetMidiSettings(const PropPageMIDI* settings) { settings_ = settings; }

private:
    bool IsValidPart(int part) const { return part >= 0 && part < Count(); }

    std::vector<Entry> entries_;
    const PropPageMIDI* settings_ = nullptr;
};

} // namespace playback
