// PropPageMIDI: the one set of MIDI generation settings. The sequence builder
// and the part instrument table read its edited values on every build; the
// "MIDI Generation" options page edits them. Values live in the options
// profile and are written only when they differ from their defaults.
#pragma once

#include "common/settings.h"
#include "playback/options_profile.h"

#include <array>

namespace playback {

// "Guitar &Chords:" choices.
enum GuitarChordsMode {
    kGuitarChordsNever = 0,
    kGuitarChordsIfGuitar = 1,
    kGuitarChordsAlways = 2,
    kGuitarChordsIfGuitarOrLeadsheet = 3,
};

// "For &TAB, Play:" choices.
enum TabPlaybackMode {
    kTabPlaybackAutomatic = 0,
    kTabPlaybackFromTab = 1,
    kTabPlaybackFromNotation = 2,
};

struct MidiGenerationSettings {
    int monoLegato = 0;        // "&Mono if possible"
    int overlapLegato = 0;     // "&Overlap Notes"
    int vocalsDown = 0;        // "Vocals &Down an Octave"
    int balanceVelocity = 0;   // "Balance with &Key Velocity"
    int guitarStrum = 1;       // ticks between strummed notes, 0-10
    int grace = 1;             // grace-note lead, 0-8
    int balance = 5;           // auto balance of part volumes, 0-10
    int guitarChords = kGuitarChordsIfGuitarOrLeadsheet;
    int crescendo = 1;         // kept and saved only
    int strumLoudness = 80;    // velocity of strummed chords, 1-127
    int tabPlayback = kTabPlaybackAutomatic;

    bool operator==(const MidiGenerationSettings&) const = default;
};

// One stored setting and the rule that keeps a stored value usable.
struct MidiSettingEntry {
    enum Kind {
        kBoolean,   // any non-zero reads as 1
        kSlider,    // clamped into [minimum, maximum]
        kChoice,    // a value outside [minimum, maximum] reads as the default
        kKept,      // stored and read back as it is
    };
    common::MidiSetting setting;
    int MidiGenerationSettings::*member;
    Kind kind;
    int minimum;
    int maximum;
};

inline constexpr std::array<MidiSettingEntry, 11> kMidiSettingEntries = {{
    {common::MidiSetting::kMonoLegato, &MidiGenerationSettings::monoLegato, MidiSettingEntry::kBoolean, 0, 1},
    {common::MidiSetting::kOverlapLegato, &MidiGenerationSettings::overlapLegato, MidiSettingEntry::kBoolean, 0, 1},
    {common::MidiSetting::kVocalsDown, &MidiGenerationSettings::vocalsDown, MidiSettingEntry::kBoolean, 0, 1},
    {common::MidiSetting::kBalanceVelocity, &MidiGenerationSettings::balanceVelocity, MidiSettingEntry::kBoolean, 0, 1},
    {common::MidiSetting::kGuitarStrum, &MidiGenerationSettings::guitarStrum, MidiSettingEntry::kSlider, 0, 10},
    {common::MidiSetting::kGrace, &MidiGenerationSettings::grace, MidiSettingEntry::kSlider, 0, 8},
    {common::MidiSetting::kBalance, &MidiGenerationSettings::balance, MidiSettingEntry::kSlider, 0, 10},
    {common::MidiSetting::kGuitarChords, &MidiGenerationSettings::guitarChords, MidiSettingEntry::kChoice, 0, 3},
    {common::MidiSetting::kCrescendo, &MidiGenerationSettings::crescendo, MidiSettingEntry::kKept, 0, 0},
    {common::MidiSetting::kStrumLoudness, &MidiGenerationSettings::strumLoudness, MidiSettingEntry::kSlider, 1, 127},
    {common::MidiSetting::kTabPlayback, &MidiGenerationSettings::tabPlayback, MidiSettingEntry::kChoice, 0, 2},
}};

// The options page's dialog template and controls.
inline constexpr int kMidiPageTemplate = 1150;
inline constexpr int kMidiVocalsDownCheck = 1151;
inline constexpr int kMidiBalanceVelocityCheck = 1152;
inline constexpr int kMidiOverlapLegatoCheck = 1153;
inline constexpr int kMidiMonoLegatoCheck = 1154;
inline constexpr int kMidiGuitarChordsList = 1155;
inline constexpr int kMidiBalanceSlider = 1156;
inline constexpr int kMidiGraceSlider = 1157;
inline constexpr int kMidiGuitarStrumSlider = 1158;
inline constexpr int kMidiRestoreDefaultsButton = 1159;
inline constexpr int kMidiStrumLoudnessEdit = 1160;
inline constexpr int kMidiStrumLoudnessSpin = 1161;
inline constexpr int kMidiTabPlaybackList = 1162;

class PropPageMIDI {
public:
    // Defaults, then whatever the profile holds.
    explicit PropPageMIDI(OptionsProfile profile = OptionsProfile());

    void Load();
    // Writes each value that differs from its default, deletes the others.
    void Save() const;
    // Any edited value but "Crescendo" differs from its applied copy.
    bool HasChanged() const;
    // Copies the edited values to the applied ones; saves when a change was
    // made (never at initialisation).
    void Apply(bool atInitialisation);
    // "Restore D&efaults": every edited value back to its default.
    void RestoreDefaults();

    MidiGenerationSettings& Edited() { return edited_; }
    const MidiGenerationSettings& Edited() const { return edited_; }
    const MidiGenerationSettings& Applied() const { return applied_; }

    bool IsVocalsDownAnOctave() const { return edited_.vocalsDown != 0; }

    // A stored or entered value brought into the entry's range.
    static int Sanitize(const MidiSettingEntry& entry, int value);

private:
    OptionsProfile profile_;
    MidiGenerationSettings edited_;
    MidiGenerationSettings applied_;   // its crescendo is not used
};

} // namespace playback
