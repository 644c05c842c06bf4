// MIDI generation settings: load, save, apply and restore.
#include "playback/midi_settings.h"

#include <algorithm>

namespace playback {

// Load fills edited_ from the profile, while applied_ keeps its default-constructed values until
// the first Apply.
PropPageMIDI::PropPageMIDI(OptionsProfile profile) : profile_(std::move(profile))
{
    Load();
}

int PropPageMIDI::Sanitize(const MidiSettingEntry& entry, int value)
{
    // A default-constructed MidiGenerationSettings supplies each member's default, so a rejected
    // choice reads back as its default.
    static const MidiGenerationSettings defaults;
    switch (entry.kind) {
    case MidiSettingEntry::kBoolean:
        // Boolean: for example, a stored 5 reads as 1.
        return value != 0 ? 1 : 0;
    case MidiSettingEntry::kSlider:
        // Slider: for example, strumLoudness 0 becomes 1 and 200 becomes 127.
        return std::clamp(value, entry.minimum, entry.maximum);
    case MidiSettingEntry::kChoice:
        // Choice: for example, a stored guitarChords of 7 is outside 0-3, so it reads as the
        // default, 3.
        return value >= entry.minimum && value <= entry.maximum ? value : defaults.*entry.member;
    // kKept (crescendo) falls through and returns the value unchanged.
    case MidiSettingEntry::kKept:
        break;
    }
    return value;
}

void PropPageMIDI::Load()
{
    static const MidiGenerationSettings defaults;
    const common::MidiSettings stored(profile_.Profile(), profile_.Section());
    for (const auto& entry : kMidiSettingEntries) {
        // A damaged or hand-edited profile must not put an out-of-range value
        // into a MIDI data byte or a slider.
        edited_.*entry.member = Sanitize(entry, stored.Value(entry.setting, defaults.*entry.member));
    }
}

void PropPageMIDI::Save() const
{
    static const MidiGenerationSettings defaults;
    const common::MidiSettings stored(profile_.Profile(), profile_.Section());
    for (const auto& entry : kMidiSettingEntries) {
        // Save writes edited_, not applied_; Apply copies one to the other just before calling
        // Save, so the two match at that point.
        int value = edited_.*entry.member;
        if (value != defaults.*entry.member)
            stored.SetValue(entry.setting, value);
        else
            stored.Forget(entry.setting);
    }
}

bool PropPageMIDI::HasChanged() const
{
    MidiGenerationSettings edited = edited_;
    // Because crescendo is copied over first, an edit to crescendo alone never makes Apply save.
    edited.crescendo = applied_.crescendo;
    return !(edited == applied_);
}

void PropPageMIDI::Apply(bool atInitialisation)
{
    // This must be computed before applied_ is overwritten, because afterwards edited_ and
    // applied_ are equal and HasChanged would be false.
    bool saveDue = !atInitialisation && HasChanged();
    applied_ = edited_;
    if (saveDue)
        Save();
}

void PropPageMIDI::RestoreDefaults()
{
    // Neither applied_ nor the profile changes here; the defaults take effect only at the next
    // Apply.
    edited_ = MidiGenerationSettings();
}

} // namespace playback
