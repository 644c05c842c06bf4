// The score view's note previews: a press on a note, a chord symbol or a
// tablature clef sounds it until the release, and Tune Guitar starts the
// tuner on the piece's guitar strings.
#include "app/note_preview.h"
#include "app/playback_session.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"

using playback::MidiPlaybackController;

using score::HitRecord;

namespace app {

bool CPellumView::PreviewPress(const HitRecord& hit)
{
    // Notes sound only through a MIDI output; without one the click acts on release.
    if (!IsPreviewAction(hit.clickAction) || frame_.Playback().MidiOutCount() <= 0)
        return false;
    // The controller sounds each part with the instrument chosen for it.
    return PreviewHit(frame_.EnsureSession().Controller(), hit);
}

void CPellumView::EndNotePreview()
{
    // The tuner keeps repeating: only its own window ends it.
    if (PlaybackSession* session = frame_.Session())
        session->Controller().EndPreview(false);
}

void CPellumView::TuneGuitar()
{
    PlaybackSession& session = frame_.EnsureSession();
    MidiPlaybackController& controller = session.Controller();
    const int guitar = document_.Model() ? document_.Instruments().FindGuitarPart() : -1;
    controller.StartTuner(GuitarTuningNotes(document_.Model(), guitar, session.Selector().GetTransposition()));
}

} // namespace app
