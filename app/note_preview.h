// Note previews: the notes of a clicked note, chord symbol or tablature clef
// and the open strings of the piece's guitar, as the MIDI playback
// controller plays them, and the click actions that sound.
#pragma once

#include "playback/midi_playback_controller.h"

namespace score {
struct HitRecord;
struct NoteList;
class ScoreModel;
} // namespace score

namespace app {

// Click actions that sound the object under the pointer.
bool IsPreviewAction(int clickAction);

// A press on an object that should sound but did not (no MIDI output,
// nothing to play) ends there: no band grows from it.
bool PressEndsBand(int clickAction, bool sounded);

// The controller's list for a score note list. Entries without a pitch to
// play (a tie's silent note, an unpitched or rhythm-slash note) are left out.
playback::PreviewNoteList ToPreviewNotes(const score::NoteList& notes);

// The preview of a press on `hit`: a note or a chord sounds until
// `EndPreview`, a tablature clef starts the tuner with its strings. True when
// something sounded.
bool PreviewHit(playback::MidiPlaybackController& controller, const score::HitRecord& hit);

// The open strings of part `guitarPart` of the piece (-1: none, the
// standard guitar tuning), lowered by `transposition` half steps because the
// MIDI output raises every note by it.
playback::PreviewNoteList GuitarTuningNotes(const score::ScoreModel* model, int guitarPart, int transposition);

} // namespace app
