// Part instrument table and the instrument data of the General MIDI programs.
#include "playback/part_instruments.h"

#include "playback/midi_settings.h"

#include <array>

namespace playback {

namespace {

constexpr InstrumentData Row(int8_t transposition, uint16_t minimumMs, uint16_t decayMs)
{
    // Every row gets the same fixed values in its other fields; only transposition, minimum and
    // decay vary.
    return InstrumentData{0, 127, transposition, 0, minimumMs, 0, decayMs};
}

// Transpositions are those of the written parts of transposing instruments;
// the two time columns decide how short a short note may sound.
constexpr std::array<InstrumentData, kGeneralMidiPrograms + 1> MakeInstrumentData()
{
    // One row more than the General MIDI programs, and the loop fills that extra row too.
    std::array<InstrumentData, kGeneralMidiPrograms + 1> rows{};
    for (int p = 0; p <= kGeneralMidiPrograms; ++p) {
        uint16_t minimum = 20, decay = 60;
        // Each group of eight programs shares its timings; any group past 15 takes the default.
        switch (p / 8) {
        case 0: minimum = 15; decay = 180; break;    // pianos
        case 1: minimum = 10; decay = 200; break;    // chromatic percussion
        case 2: minimum = 40; decay = 30; break;     // organs
        case 3: minimum = 5; decay = 25; break;      // guitars
        case 4: minimum = 25; decay = 50; break;     // basses
        case 5: minimum = 80; decay = 70; break;     // strings
        case 6: minimum = 60; decay = 70; break;     // ensembles and voices
        case 7: minimum = 20; decay = 100; break;    // brass
        case 8: minimum = 30; decay = 40; break;     // reeds
        case 9: minimum = 40; decay = 20; break;     // pipes
        case 10: minimum = 20; decay = 40; break;    // synth leads
        case 11: minimum = 60; decay = 100; break;   // synth pads
        case 12: minimum = 40; decay = 100; break;   // synth effects
        case 13: minimum = 10; decay = 60; break;    // ethnic
        case 14: minimum = 5; decay = 150; break;    // percussive
        case 15: minimum = 10; decay = 100; break;   // sound effects
        default: minimum = 0; decay = 250; break;    // the drum kit
        }
        rows[p] = Row(0, minimum, decay);
    }
    // These overrides replace whole rows and so reset transposition to 0; they must stay before
    // the transposition writes below, or programs 24 and 47 would lose their -12.
    rows[24] = Row(0, 10, 5);       // nylon guitar: a plucked note dies at once
    rows[45] = Row(0, 10, 40);      // pizzicato strings
    rows[46] = Row(0, 10, 150);     // harp
    rows[47] = Row(0, 10, 200);     // timpani
    for (int p = 24; p <= 39; ++p)  // guitars and basses sound an octave below the written notes
        rows[p].transposition = -12;
    rows[43].transposition = -12;   // contrabass
    rows[47].transposition = -12;   // timpani
    for (int p : {56, 59, 64, 71})  // trumpets, soprano sax and clarinet in B flat
        rows[p].transposition = -2;
    rows[60].transposition = -7;    // French horn in F
    rows[69].transposition = -7;    // English horn
    rows[65].transposition = -9;    // alto sax
    rows[66].transposition = -14;   // tenor sax
    rows[67].transposition = -21;   // baritone sax
    rows[72].transposition = 12;    // piccolo
    for (int p = 74; p <= 79; ++p)
        rows[p].transposition = 12;
    return rows;
}

// Built at compile time; the table is constant.
constexpr auto kInstrumentData = MakeInstrumentData();

} // namespace

const InstrumentData& InstrumentDataFor(int program)
{
    // Any program outside the General MIDI range, negative ones included, reads the drum kit row.
    if (program < 0 || program >= kGeneralMidiPrograms)
        return kInstrumentData[kDrumKitProgram];
    return kInstrumentData[static_cast<size_t>(program)];
}

InstrumentClass ClassOfProgram(int program)
{
    // Ranges are tested in order, and anything unmatched is other.
    if (program >= 0 && program <= 8)
        return kInstrumentPiano;
    if (program >= 24 && program <= 31)
        return kInstrumentGuitar;
    if (program >= 52 && program <= 54)
        return kInstrumentVoice;
    if (program == kDrumKitProgram)
        return kInstrumentDrums;
    return kInstrumentOther;
}

void PartInstrumentTable::SetInstruments(int count, std::span<const uint8_t> programs)
{
    // The bytes come in pairs with the program first, so the count is cut to half the span: a
    // count of 5 over 6 bytes gives 3 parts from bytes 0, 2 and 4, and a count of 0 or less gives
    // none.
    size_t parts = count > 0 ? static_cast<size_t>(count) : 0;
    if (parts > programs.size() / 2)
        parts = programs.size() / 2;
    entries_.clear();
    entries_.reserve(parts);
    for (size_t i = 0; i < parts; ++i) {
        int program = programs[2 * i];
        // Current and original start equal; the class is fixed here and does not follow a later
        // SetInstrument.
        entries_.push_back({program, program, ClassOfProgram(program)});
    }
}

void PartInstrumentTable::SetInstruments(std::span<const uint16_t> programs)
{
    entries_.clear();
    entries_.reserve(programs.size());
    for (uint16_t value : programs) {
        // Only the low byte is the program; the high byte is dropped.
        int program = value & 0xFF;
        entries_.push_back({program, program, ClassOfProgram(program)});
    }
}

bool PartInstrumentTable::FillIfEmpty(std::span<const uint16_t> programs)
{
    if (!entries_.empty())
        return false;
    SetInstruments(programs);
    // True only when the table was empty and the fill produced entries.
    return !entries_.empty();
}

bool PartInstrumentTable::FillIfEmpty(int count, std::span<const uint8_t> programs)
{
    if (!entries_.empty())
        return false;
    SetInstruments(count, programs);
    return !entries_.empty();
}

void PartInstrumentTable::SetInstrument(int part, int program)
{
    // Parts outside the table are ignored.
    if (!IsValidPart(part))
        return;
    Entry& entry = entries_[static_cast<size_t>(part)];
    // Anything that is no General MIDI program brings back the score's own.
    entry.current = program >= 0 && program < kGeneralMidiPrograms ? program : entry.original;
}

void PartInstrumentTable::GetInstrument(int part, int* current, int* original) const
{
    // An invalid part reports both programs as unknown; null pointers are skipped.
    int currentProgram = kUnknownInstrument, originalProgram = kUnknownInstrument;
    if (IsValidPart(part)) {
        currentProgram = entries_[static_cast<size_t>(part)].current;
        originalProgram = entries_[static_cast<size_t>(part)].original;
    }
    if (current)
        *current = currentProgram;
    if (original)
        *original = originalProgram;
}

int PartInstrumentTable::FindGuitarPart() const
{
    // The first guitar-class part wins; -1 when there is none.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].instrumentClass == kInstrumentGuitar)
            return static_cast<int>(i);
    }
    return -1;
}

int PartInstrumentTable::ChordProgram() const
{
    int part = FindGuitarPart();
    // Without a guitar part, chords play on the nylon guitar.
    return part >= 0 ? entries_[static_cast<size_t>(part)].current : kNylonGuitarProgram;
}

int PartInstrumentTable::AssignProgram(int number, int* instrumentClass, int* transposition, bool atPitch) const
{
    int program = 0;
    int chosenClass = kInstrumentOther;
    int semitones = 0;
    if (IsValidPart(number)) {
        const Entry& entry = entries_[static_cast<size_t>(number)];
        program = entry.current;
        chosenClass = entry.instrumentClass;
        // The written transposition follows the score's original program, not the current one, and
        // is skipped when the part is written at pitch: an original alto sax (65) gives -9.
        if (!atPitch && entry.original >= 0 && entry.original < kGeneralMidiPrograms)
            semitones = InstrumentDataFor(entry.original).transposition;
    } else if (number >= kDrumKitProgram) {
        // A number that is no part, at or above the drum kit program, means drums on program 0.
        chosenClass = kInstrumentDrums;
        program = 0;
    } else {
        // Any other number outside the parts plays the nylon guitar.
        chosenClass = kInstrumentGuitar;
        program = kNylonGuitarProgram;
    }
    if (transposition) {
        // Voice parts drop a further octave when the setting asks, and this is worked out only
        // when a transposition is asked for.
        if (chosenClass == kInstrumentVoice && IsVocalsDownAnOctave())
            semitones -= 12;
        *transposition = semitones;
    }
    if (instrumentClass)
        *instrumentClass = chosenClass;
    return program;
}

bool PartInstrumentTable::IsVocalsDownAnOctave() const
{
    // Without settings, vocals stay at pitch.
    return settings_ && settings_->IsVocalsDownAnOctave();
}

} // namespace playback
