// The command "Configure MIDI generation strategies": the MIDI generation
// settings shown on their own as a modal page; after OK the MIDI data built
// with the old settings is dropped so that the next play rebuilds it.
#pragma once

#include <functional>

namespace playback {

class PropPageMIDI;

// The modal page; the window code supplies it.
class MidiGenerationDialog {
public:
    virtual ~MidiGenerationDialog() = default;
    // Shows `settings` for editing; true after OK, with the edited values
    // taken from the controls.
    virtual bool RunModal(PropPageMIDI& settings) = 0;
};

// True when OK was chosen: the edited values are then applied (saved when
// they changed) and `dropMidiData` runs.
bool ConfigureMidiGeneration(PropPageMIDI& settings, MidiGenerationDialog& dialog,
                             const std::function<void()>& dropMidiData);

} // namespace playback
