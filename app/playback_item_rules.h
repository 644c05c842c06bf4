// The Play menu's items that follow the sound side, without the toolkit: the
// MIDI device items and the choice they keep, and Play using's play sources
// with the CD and audio-file items beside them.
#pragma once

namespace app {

// What a menu item or button shows.
struct PlayItemState {
    bool enabled = false;
    bool checked = false;
};

// A device item: offered while nothing plays and a device is there, ticked
// for the stream's device.
PlayItemState MidiDeviceItemState(int command, int streamDevice, bool playing, int deviceCount);

// The stream device a device command chooses and the "MIDIDeviceIndex"
// option that keeps it (0 the default, n device n - 1); a device that is gone
// chooses the default.
struct MidiDeviceChoice {
    int device = -1;
    int deviceIndex = 0;
};
MidiDeviceChoice ChooseMidiDeviceFor(int command, int deviceCount);

// The play source of a Play using id: the first three the MIDI sources 0 to
// 2, recording item i source 4 + i (3 is the loaded audio file, which no
// item chooses).
int PlaySourceForCommand(int id);

// A Play using id (kCmdPlaySourceFirst to kCmdPlaySourceLast): ticked for
// the current source, the first recording also for the loaded audio file;
// offered while nothing plays, a recording only for a piece that has one.
PlayItemState PlaySourceItemState(int id, int playSource, bool playing, bool hasRecording);

// What the Audio CD and Digital Audio File items follow.
struct RecordingFacts {
    int playSource = 0;
    bool playing = false;
    bool hasRecording = false; // the piece names a recording
    bool seekingDisc = false; // the sync-source prompt shows
    bool hasAudioCodecs = false; // a codec plug-in reads audio files
    bool cdCurrent = false;
    bool audioFileCurrent = false;
};
// kCmdAudioCd or kCmdDigitalAudioFile: offered for a piece with a recording
// while no disc is asked for and nothing plays (a file needs a codec too);
// ticked while a recording is the source and that player is current.
PlayItemState RecordingItemState(int id, const RecordingFacts& facts);

// Between recordings of an open audio file the file simply stays: no disc
// is looked for.
bool KeepsOpenAudioFile(int playSource, int chosenSource, bool audioFileCurrent);

} // namespace app
