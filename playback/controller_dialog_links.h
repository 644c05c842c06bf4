// The instruments dialog and the tuner window as the MIDI playback
// controller serves them: its instrument table, its note previews and its
// repeating tuner tone.
#pragma once

#include <algorithm>

#include "playback/instrument_list_model.h"
#include "playback/midi_playback_controller.h"
#include "playback/tuner_control.h"

namespace playback {

// Forwards the dialog's InstrumentController calls to the playback controller. Only a reference is
// held, so the controller must outlive this object.
class ControllerInstruments : public InstrumentController {
public:
    explicit ControllerInstruments(MidiPlaybackController& controller) : controller_(controller) {}
    void GetInstrument(int part, int* current, int* original) const override
    {
        controller_.GetInstrument(part, current, original);
    }
    void SetInstrument(int part, int program) override { controller_.SetInstrument(part, program); }
    void PlayTestTone(int note) override
    {
        PreviewNoteList list;
        // The note is clamped before the int8_t cast. Without the clamp, a value such as 200 would
        // wrap to a negative pitch instead of playing at 127.
        list.notes.push_back({static_cast<int8_t>(std::clamp(note, 0, 127)), 0, 0});
        controller_.PlayNotes(list, true, kPreviewOnce, 0, true);
    }
    void EndPreview() override { controller_.EndPreview(false); }

private:
    MidiPlaybackController& controller_;
};

// Every TunerControl call is passed straight to the controller. The velocity and the next string
// come from the controller's own state, not from this object.
class ControllerTuner : public TunerControl {
public:
    explicit ControllerTuner(MidiPlaybackController& controller) : controller_(controller) {}
    int TunerVelocity() const override { return controller_.TunerVelocity(); }
    void SetTunerVelocity(int velocity) override { controller_.SetTunerVelocity(velocity); }
    int NextString() override { return controller_.NextString(); }
    void TunerClosed() override { controller_.TunerClosed(); }

private:
    MidiPlaybackController& controller_;
};

} // namespace playback
