// Which of the frame's commands have something to act on. Without a document
// (nothing loaded yet, or a file that failed to open) the commands on pages,
// zoom, playing and speed rest, so that nothing changes behind the grey
// screen; the tempo commands work on the MIDI stream only.
#pragma once

namespace app {

// The command or toolbar control needs an open document.
bool CommandNeedsMusic(int command);

// What decides the state of the commands that need music.
struct MusicFacts {
    bool hasDocument = false; // a document with pages is open
    bool hasScore = false;    // ...and its score model
    bool midiCurrent = true;  // the MIDI stream is the current player (no CD, no audio file)
};

// Whether the tempo control, Faster, Slower and 'a Tempo' may be used.
bool TempoCommandsEnabled(const MusicFacts& facts);

// False when the command needs music that is not there; true otherwise (the
// command's own rule decides then).
bool MusicAllows(int command, const MusicFacts& facts);

} // namespace app
