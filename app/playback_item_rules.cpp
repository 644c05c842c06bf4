// The Play menu's device and play-source items without the toolkit.
#include "app/playback_item_rules.h"

#include "app/device_menu.h"
#include "app/commands/frame_ids.h"
#include "app/recording_source.h"

namespace app {

PlayItemState MidiDeviceItemState(int command, int streamDevice, bool playing, int deviceCount)
{
    // A device item is enabled only while nothing plays and at least one device exists.
    return {!playing && deviceCount > 0, CommandForDevice(streamDevice) == command};
}

MidiDeviceChoice ChooseMidiDeviceFor(int command, int deviceCount)
{
    const int device = DeviceForCommand(command, deviceCount);
    // The stored index is the device plus one, so the default device, -1, is stored as 0.
    return {device, device + 1};
}

int PlaySourceForCommand(int id)
{
    // Ids from kCmdFirstRecording on add 1, skipping the source that no item chooses.
    return id < kCmdFirstRecording ? id - kCmdPlaySourceFirst : id - kCmdPlaySourceFirst + 1;
}

PlayItemState PlaySourceItemState(int id, int playSource, bool playing, bool hasRecording)
{
    PlayItemState state;
    state.checked = PlaySourceForCommand(id) == playSource
        || (id == kCmdFirstRecording && playSource == kPlaySourceFirstRecording);
    state.enabled = !playing && (id < kCmdFirstRecording || hasRecording);
    return state;
}

PlayItemState RecordingItemState(int id, const RecordingFacts& facts)
{
    const bool cd = id == kCmdAudioCd;
    PlayItemState state;
    state.enabled = facts.hasRecording && !facts.seekingDisc && !facts.playing && (cd || facts.hasAudioCodecs);
    // An item is ticked only while a recording source is chosen and that item's own player, CD or
    // audio file, is current.
    state.checked = facts.playSource >= kPlaySourceFirstRecording && (cd ? facts.cdCurrent : facts.audioFileCurrent);
    return state;
}

bool KeepsOpenAudioFile(int playSource, int chosenSource, bool audioFileCurrent)
{
    // The file is kept only when both the old and new sources are recordings and the audio file is
    // the current player.
    return playSource >= kPlaySourceFirstRecording && chosenSource >= kPlaySourceFirstRecording && audioFileCurrent;
}

} // namespace app
