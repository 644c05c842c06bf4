// The Play menu's device and play-source items: what each offers and ticks,
// the device and stored choice a device item makes, and the source a Play
// using item chooses.
#include "app/device_menu.h"
#include "app/commands/frame_ids.h"
#include "app/playback_item_rules.h"
#include "app/recording_source.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

// Each case gives a device command, the device the stream uses, whether music plays and how many
// devices exist. An item is enabled only while nothing plays and at least one device exists. It is
// ticked when its device is the stream's device, even while it is disabled. kMaxMidiDeviceItems
// stands for a stream device the menu has no item for, and the default item takes the tick.
TEST(PlaybackItemRules, DeviceItemsAreOfferedWhileSilentAndTickTheStreamsDevice)
{
    // Fields in the order the table gives them: the item's command, the stream's device, the
    // playing flag, the device count, then the expected enabled and checked states.
    struct Case {
        int command;
        int streamDevice;
        bool playing;
        int deviceCount;
        bool enabled;
        bool checked;
    } cases[] = {
        {kCmdMidiDeviceDefault, kMidiDefaultDevice, false, 1, true, true},
        {kCmdMidiDeviceFirst, kMidiDefaultDevice, false, 3, true, false},
        {kCmdMidiDeviceFirst + 1, 1, false, 3, true, true},
        // A device cannot change while the music plays, nor without devices.
        {kCmdMidiDeviceFirst + 1, 1, true, 3, false, true},
        {kCmdMidiDeviceDefault, kMidiDefaultDevice, false, 0, false, true},
        // A stream device past the menu's items ticks the default.
        {kCmdMidiDeviceDefault, kMaxMidiDeviceItems, false, 40, true, true},
    };
    // The trace prints the command and stream device, so a failing row can be found in the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " device " << c.streamDevice);
        const PlayItemState state = MidiDeviceItemState(c.command, c.streamDevice, c.playing, c.deviceCount);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
    }
}

// kCmdMidiDeviceFirst + i chooses device i at menu index i + 1; index 0 belongs to the default
// item. A command whose device is not among deviceCount falls back to the default at index 0. For
// example, kCmdMidiDeviceFirst + 2 with two devices gets the default, and so does
// kCmdMidiDeviceLast with no devices.
TEST(PlaybackItemRules, ADeviceItemChoosesItsDeviceOrTheDefaultWhenGone)
{
    struct Case {
        int command;
        int deviceCount;
        int device;
        int deviceIndex;
    } cases[] = {
        {kCmdMidiDeviceDefault, 2, kMidiDefaultDevice, 0},
        {kCmdMidiDeviceFirst, 2, 0, 1},
        {kCmdMidiDeviceFirst + 1, 2, 1, 2},
        {kCmdMidiDeviceFirst + 2, 2, kMidiDefaultDevice, 0},
        {kCmdMidiDeviceLast, 0, kMidiDefaultDevice, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const MidiDeviceChoice choice = ChooseMidiDeviceFor(c.command, c.deviceCount);
        EXPECT_EQ(choice.device, c.device);
        EXPECT_EQ(choice.deviceIndex, c.deviceIndex);
    }
}

// PlaySourceForCommand maps kCmdPlaySourceFirst + n to source n. Every item is disabled while
// playing but keeps its tick. A recording item is offered only when the piece has a recording, and
// kCmdFirstRecording + 1 is not ticked for source 4.
TEST(PlaybackItemRules, PlayUsingItemsChooseTickAndOfferTheirSources)
{
    struct Case {
        int id;
        int playSource;
        bool playing;
        bool hasRecording;
        int chooses;
        bool enabled;
        bool checked;
    } cases[] = {
        {kCmdPlaySourceFirst, 0, false, false, 0, true, true},
        {kCmdPlaySourceFirst + 2, 0, false, false, 2, true, false},
        {kCmdPlaySourceFirst + 1, 1, true, false, 1, false, true},
        // Recording i is source 4 + i; the loaded audio file (3) ticks the first.
        {kCmdFirstRecording, 4, false, true, 4, true, true},
        {kCmdFirstRecording, kPlaySourceFirstRecording, false, true, 4, true, true},
        {kCmdFirstRecording + 1, 4, false, true, 5, true, false},
        {kCmdFirstRecording + 1, 5, true, true, 5, false, true},
        // A piece without a recording offers none.
        {kCmdFirstRecording, 0, false, false, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " source " << c.playSource);
        EXPECT_EQ(PlaySourceForCommand(c.id), c.chooses);
        const PlayItemState state = PlaySourceItemState(c.id, c.playSource, c.playing, c.hasRecording);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
    }
}

// A recording item is enabled only when nothing plays, the piece has a recording and no disc is
// asked for. The audio file item also needs codecs, but the CD item does not. An item is ticked
// only when a recording is the play source and its own player is current.
TEST(PlaybackItemRules, CdAndAudioFileItemsFollowTheRecordingAndItsPlayer)
{
    constexpr int kCd = kCmdAudioCd;
    constexpr int kFile = kCmdDigitalAudioFile;
    // A recording source other than kPlaySourceFirstRecording, so the CD cases show the tick does
    // not depend on which recording is chosen.
    constexpr int kRecording = kPlaySourceFirstRecording + 1;
    // Facts: play source, playing, has a recording, a disc is asked for,
    // codecs, CD current, audio file current.
    struct Case {
        const char* what;
        int id;
        RecordingFacts facts;
        bool enabled;
        bool checked;
    } cases[] = {
        {"offered while MIDI plays", kCd, {0, false, true, false, true, false, false}, true, false},
        {"no recording", kCd, {0, false, false, false, true, false, false}, false, false},
        {"a disc is asked for", kFile, {0, false, true, true, true, false, false}, false, false},
        {"playing", kCd, {0, true, true, false, true, false, false}, false, false},
        {"no codec: no file", kFile, {0, false, true, false, false, false, false}, false, false},
        {"no codec: the CD still", kCd, {0, false, true, false, false, false, false}, true, false},
        {"the CD plays along", kCd, {kRecording, false, true, false, true, true, false}, true, true},
        {"the CD is not the file", kFile, {kRecording, false, true, false, true, true, false}, true, false},
        {"the file plays along", kFile, {kPlaySourceFirstRecording, false, true, false, true, false, true}, true, true},
        // A player left current from before is not ticked while MIDI is the source.
        {"MIDI is the source", kCd, {0, false, true, false, true, true, false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayItemState state = RecordingItemState(c.id, c.facts);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
    }
}

// The open audio file is kept only when it is current and both the old and the chosen source are
// recordings. Moving from MIDI (0) closes it, and so does choosing source 2 or having no current
// file.
TEST(PlaybackItemRules, AnOpenAudioFileStaysOnlyBetweenRecordings)
{
    struct Case {
        int playSource;
        int chosen;
        bool audioFileCurrent;
        bool keeps;
    } cases[] = {
        {4, 5, true, true},
        {kPlaySourceFirstRecording, 4, true, true},
        {4, 5, false, false},
        {0, 4, true, false},
        {4, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playSource << " to " << c.chosen);
        EXPECT_EQ(KeepsOpenAudioFile(c.playSource, c.chosen, c.audioFileCurrent), c.keeps);
    }
}

} // namespace
