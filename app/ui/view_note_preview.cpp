// The score view's note previews, played by the frame's playback session.
#include "app/ui/view_note_preview.h"

#include "app/note_preview.h"
#include "app/pellum_doc.h"
#include "app/playback_session.h"
#include "app/ui/frame_devices.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "score/model/scoreservices.h"

using playback::MidiPlaybackController;
using score::HitRecord;

namespace app {

bool ViewNotePreview::Press(const HitRecord& hit)
{
    // Notes sound only through a MIDI output; without one the click acts on release.
    if (!IsPreviewAction(hit.clickAction) || frame_.Playback().Devices().MidiOutCount() <= 0)
        return false;
    // The controller sounds each part with the instrument chosen for it.
    return PreviewHit(frame_.EnsureSession().Controller(), hit);
}

void ViewNotePreview::End()
{
    // The tuner keeps repeating: only its own window ends it.
    if (PlaybackSession* session = frame_.Session())
        session->Controller().EndPreview(false);
}

void ViewNotePreview::TuneGuitar()
{
    PlaybackSession& session = frame_.EnsureSession();
    MidiPlaybackController& controller = session.Controller();
    const int guitar = document_.Model() ? document_.Instruments().FindGuitarPart() : -1;
    controller.StartTuner(GuitarTuningNotes(document_.Model(), guitar, session.Selector().GetTransposition()));
}

} // namespace app
