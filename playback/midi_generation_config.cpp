// "Configure MIDI generation strategies".
#include "playback/midi_generation_config.h"

#include "playback/midi_settings.h"

namespace playback {

bool ConfigureMidiGeneration(PropPageMIDI& settings, MidiGenerationDialog& dialog,
                             const std::function<void()>& dropMidiData)
{
    // A cancelled page returns false at once, leaving the settings and any MIDI data built with
    // them untouched; an empty dropMidiData is skipped.
    if (!dialog.RunModal(settings))
        return false;
    settings.Apply(false);
    if (dropMidiData)
        dropMidiData();
    return true;
}

} // namespace playback
