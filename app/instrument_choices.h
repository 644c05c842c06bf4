// What Change Instrument(s) hands the instruments dialog and what it does
// with the answer: the singing range read from the piece's "Iins" text, the
// key from "Iton", the save box, and the transposition and choices kept.
#pragma once

#include "playback/instrument_list_model.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

class CPellumDoc;

// Reads a pitch name such as C#4, Bb3 or B-3 from `*cursor` on: the note
// number (C4 is 60) and its name ("C#4"), the cursor moved two characters
// past the octave digit. 0 when the rest of the text holds none; the
// cursor then stays.
int ParsePitchName(std::string_view text, size_t* cursor, std::string* name);

struct SingingRange {
    int lowest = -1;
    int highest = -1;
    std::string text;
};

// The range of the last line with two pitch names, up to and including the
// first line that names "Voice" or "Vocal"; -1 and -1 without one.
SingingRange SingingRangeOf(std::string_view instrumentRanges);

// The dialog's fields for the document as it is, at `transposition`.
playback::InstrumentListModel::Settings InstrumentDialogSettings(const CPellumDoc& document, int transposition);

// After OK with changes: the document keeps the transposition and, when the
// box is ticked and the file may be written, the choices go into the file
// (or its record goes when nothing differs from the score's own). False when
// saving was asked and failed.
bool KeepInstrumentChoices(CPellumDoc& document, const playback::InstrumentListModel::Settings& chosen);

} // namespace app
