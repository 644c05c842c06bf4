// The instruments dialog's fields from the piece and the choices kept after it.
#include "app/instrument_choices.h"

#include "app/pellum_doc.h"

using playback::InstrumentListModel;

namespace app {

namespace {

// The semitone of the natural note above C; -1 marks a character that cannot start a pitch name.
int LetterSemitone(char letter)
{
    switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

char UpperAscii(char c)
{
    // ASCII only, so the result does not depend on the locale.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int ParsePitchName(std::string_view text, size_t* cursor, std::string* name)
{
    if (!cursor || *cursor > text.size())
        return 0;
    // State 0 waits for a letter, 1 follows a letter (accidental or octave may come), 2 follows an
    // accidental (only an octave digit may come).
    int state = 0;
    char letter = 0;
    int accidental = 0;
    for (size_t at = *cursor; at < text.size(); ++at) {
        const char c = text[at];
        if (state == 1 || state == 2) {
            if (IsDigit(c)) {
                const int octave = c - '0';
                if (name) {
                    *name = std::string(1, letter);
                    if (accidental > 0)
                        *name += '#';
                    else if (accidental < 0)
                        *name += 'b';
                    *name += c;
                }
                *cursor = std::min(text.size(), at + 2);
                // C4 is 60: C#4 is 12 * 5 + 0 + 1 = 61, Bb3 is 12 * 4 + 11 - 1 = 58.
                return 12 * (octave + 1) + LetterSemitone(letter) + accidental;
            }
            // A '-' counts as a flat only when a digit follows it, so "B-3" is B flat 3 while "E -
            // G" is not read as a flat.
            if (state == 1 && (c == 'b' || (c == '-' && at + 1 < text.size() && IsDigit(text[at + 1])))) {
                accidental = -1;
                state = 2;
                continue;
            }
            if (state == 1 && c == '#') {
                accidental = 1;
                state = 2;
                continue;
            }
            // The partial name is dropped and the character is checked again below, so in "AC4"
            // the C starts the name that is read.
            state = 0;
        }
        // Any other character starts again; it may itself begin a name.
        if (LetterSemitone(UpperAscii(c)) >= 0) {
            letter = UpperAscii(c);
            accidental = 0;
            state = 1;
        }
    }
    // The cursor stays where it was when no full name is found.
    return 0;
}

SingingRange SingingRangeOf(std::string_view ranges)
{
    SingingRange range;
    size_t start = 0;
    while (start < ranges.size()) {
        size_t end = ranges.find('\n', start);
        if (end == std::string_view::npos)
            end = ranges.size();
        const std::string_view line = ranges.substr(start, end - start);
        size_t cursor = 0;
        std::string first;
        std::string second;
        const int low = ParsePitchName(line, &cursor, &first);
        // The second name is looked for only after the first, and a line counts only with both.
        const int high = low > 0 ? ParsePitchName(line, &cursor, &second) : 0;
        if (low > 0 && high > 0) {
            range.lowest = low;
            range.highest = high;
            range.text = first + "-" + second;
        }
        // The search stops after the first voice line, so later lines cannot replace its range;
        // the range kept is the last two-name line read up to there.
        if (line.find("Voice") != std::string_view::npos || line.find("Vocal") != std::string_view::npos)
            break;
        start = end + 1;
    }
    return range;
}

InstrumentListModel::Settings InstrumentDialogSettings(const CPellumDoc& document, int transposition)
{
    InstrumentListModel::Settings settings;
    const SingingRange range = SingingRangeOf(document.InfoText("Iins"));
    settings.lowestNote = range.lowest;
    settings.highestNote = range.highest;
    settings.rangeText = range.text;
    settings.keyText = document.InfoText("Iton");
    settings.transposition = transposition;
    settings.showSaveOption = document.IsWriteable();
    // The save box starts ticked only for a writeable file that already has user settings.
    settings.saveChanges = document.IsWriteable() && document.UserSettingsPresent();
    return settings;
}

bool KeepInstrumentChoices(CPellumDoc& document, const InstrumentListModel::Settings& chosen)
{
    document.SetTransposition(chosen.transposition);
    // The transposition is kept even when nothing is saved; not saving counts as success.
    if (!chosen.saveChanges || !document.IsWriteable())
        return true;
    // A nonzero result from SaveUserSettings counts as saved.
    return document.SaveUserSettings() != 0;
}

} // namespace app
