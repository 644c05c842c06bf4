// The score view's note previews: a press on a note, a chord symbol or a
// tablature clef sounds it until the release, and Tune Guitar starts the
// tuner on the piece's guitar strings.
#pragma once

namespace score {
struct HitRecord;
}

namespace app {

class CMainFrame;
class CPellumDoc;

class ViewNotePreview {
public:
    ViewNotePreview(CMainFrame& frame, CPellumDoc& document) : frame_(frame), document_(document) { }

    // Sounds what a press hit; true when it sounds.
    bool Press(const score::HitRecord& hit);
    // The button went up: the preview ends (the tuner does not).
    void End();
    // Tune Guitar: the tuner repeats the open strings of the piece's guitar.
    void TuneGuitar();

private:
    CMainFrame& frame_;
    CPellumDoc& document_;
};

} // namespace app
