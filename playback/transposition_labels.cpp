// Texts of the instruments dialog's transposition controls.
#include "playback/transposition_labels.h"

#include "platform/resources.h"

#include <array>
#include <cstdio>

namespace playback {

namespace {

constexpr std::array<const char*, 12> kSharpOrFlatNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr std::array<const char*, 12> kMajorNames = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr std::array<const char*, 12> kMinorNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

// Returns the remainder in 0 to divisor-1 even for a negative value, where % alone would give a
// negative remainder: FloorMod(-1, 12) is 11, since -1 % 12 is -1 and 12 is added.
int FloorMod(int value, int divisor)
{
    int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Rounds toward minus infinity by first taking off the floored remainder: FloorDiv(-1, 12) is (-1
// - 11) / 12 = -1, where plain -1 / 12 would give 0.
int FloorDiv(int value, int divisor)
{
    return (value - FloorMod(value, divisor)) / divisor;
}

// Fills a fixed 128-byte buffer; snprintf cuts off longer text rather than overrunning it.
std::string Format(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string HalfStepAdjustText(int halfSteps)
{
    // When the resource string is not found, the format falls back to "%+d", which always shows
    // the sign, as in "+3" or "-2".
    const char* format = platform::ResourceString(platform::kIdsHalfStepAdjust);
    return Format(format ? format : "%+d", halfSteps);
}

std::string TranspositionTooltip(int halfSteps)
{
    if (halfSteps == 0)
        return "Default playback";
    if (halfSteps == 1)
        return Format("%d semitone higher", halfSteps);
    if (halfSteps > 1)
        return Format("%d semitones higher", halfSteps);
    // Below zero the count is negated, so -3 reads "3 semitones lower".
    if (halfSteps == -1)
        return Format("%d semitone lower", -halfSteps);
    return Format("%d semitones lower", -halfSteps);
}

std::string NoteNameWithOctave(int note)
{
    // Worked example: 63 gives index 63 mod 12 = 3, "Eb", and octave 63 / 12 - 1 = 4, so "Eb4"; -1
    // gives "B" and octave -1 - 1, so "B-2".
    return kSharpOrFlatNames[FloorMod(note, 12)] + std::to_string(FloorDiv(note, 12) - 1);
}

std::optional<std::string> TransposedRange(int lowest, int highest, int halfSteps)
{
    // The check is made on the notes before transposition.
    if (lowest <= 0 || highest <= 0)
        return std::nullopt;
    return NoteNameWithOctave(lowest + halfSteps) + "-" + NoteNameWithOctave(highest + halfSteps);
}

std::optional<std::string> TransposedKey(std::string_view keyText, int halfSteps)
{
    if (keyText.empty())
        return std::nullopt;
    size_t space = keyText.find(' ');
    std::string_view tonic = keyText.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : keyText.substr(space);
    if (tonic.empty())
        return std::nullopt;
    static constexpr int kLetterPitch[] = {9, 11, 0, 2, 4, 5, 7};   // A to G
    char letter = tonic[0];
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int pitch = kLetterPitch[letter - 'A'];
    if (tonic.size() > 1) {
        if (tonic[1] == 'b' || tonic[1] == '-')
            pitch -= 1;
        else if (tonic[1] == '#')
            pitch += 1;
    }
    // Worked example: "Bb major" moved by 3 is 11 - 1 + 3 = 13, which wraps to 1; " major"
    // contains "ajor", so the major table gives "Db major". "E minor" moved by 4 is 8, and the
    // minor table gives "G# minor".
    pitch = FloorMod(pitch + halfSteps, 12);
    // The match is on the text after the first space, so either a capital or a small first letter
    // matches; text with neither word keeps the sharp-or-flat table.
    const auto& names = rest.find("ajor") != std::string_view::npos   ? kMajorNames
                        : rest.find("inor") != std::string_view::npos ? kMinorNames
                                                                      : kSharpOrFlatNames;
    return std::string(names[pitch]) + std::string(rest);
}

} // namespace playback
