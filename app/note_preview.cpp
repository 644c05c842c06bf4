// Note previews and the guitar tuner's strings.
#include "app/note_preview.h"

#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"

#include <memory>

using playback::MidiPlaybackController;
using playback::PreviewNoteList;
using playback::kPreviewAtPitch;
using playback::kPreviewOnce;

using score::BuildPreviewNotes;
using score::FreeNoteList;
using score::GetTuningNotes;
using score::HitRecord;
using score::NoteList;
using score::ScoreModel;
using score::SoundingNote;
using score::kActionPlayChord;
using score::kActionPlayNote;
using score::kActionShowTuning;

namespace app {

namespace {

// Lets a unique_ptr release a BuildPreviewNotes list through FreeNoteList.
struct NoteListDeleter {
    void operator()(NoteList* list) const { FreeNoteList(list); }
};

} // namespace

bool IsPreviewAction(int clickAction)
{
    return clickAction == kActionPlayChord || clickAction == kActionPlayNote || clickAction == kActionShowTuning;
}

bool PressEndsBand(int clickAction, bool sounded)
{
    // The band is stopped only when a sounding action failed to sound. Actions that are not
    // previews may always start one.
    return !sounded && IsPreviewAction(clickAction);
}

PreviewNoteList ToPreviewNotes(const NoteList& notes)
{
    PreviewNoteList list;
    list.instrument = notes.partIndex;
    // Only bit 0 of the score's flags is carried over, as kPreviewAtPitch, and every other bit is
    // dropped.
    list.flags = (notes.flags & 1u) != 0 ? kPreviewAtPitch : 0;
    for (const SoundingNote& note : notes.notes) {
        // 0 is a rhythm slash, 254 unpitched, 255 the silent end of a tie.
        if (note.pitch == 0 || note.pitch > 127)
            continue;
        list.notes.push_back({static_cast<int8_t>(note.pitch), 0, 0});
    }
    return list;
}

bool PreviewHit(MidiPlaybackController& controller, const HitRecord& hit)
{
    if (!IsPreviewAction(hit.clickAction))
        return false;
    // The deleter frees the list on every return path, including the early ones below.
    std::unique_ptr<NoteList, NoteListDeleter> notes(BuildPreviewNotes(&hit));
    if (!notes)
        return false;
    const PreviewNoteList list = ToPreviewNotes(*notes);
    // When the filter leaves no notes (for example, only rhythm slashes), this counts as nothing
    // sounded.
    if (list.notes.empty())
        return false;
    // A tablature clef starts the tuner with the strings instead of playing them once.
    if (hit.clickAction == kActionShowTuning)
        return controller.StartTuner(list);
    return controller.PlayNotes(list, true, kPreviewOnce, 0, false);
}

PreviewNoteList GuitarTuningNotes(const ScoreModel* model, int guitarPart, int transposition)
{
    NoteList strings;
    // The part is passed one-based, with 0 for none. So -1 or any negative value selects the
    // standard tuning, and part 2 is passed as 3.
    GetTuningNotes(model, guitarPart < 0 ? 0 : guitarPart + 1, &strings, transposition);
    return ToPreviewNotes(strings);
}

} // namespace app
