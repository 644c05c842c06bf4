// Following a recording: the CD search, track loading, the audio-file retry
// loop and disc notices, against a fake player selector.
#include "app/recording_source.h"
#include "score/model/scoremodel.h"
#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

#include <deque>

using score::ScoreModel;

namespace {

using testing_support::ScriptedPrompt;

// Stands in for the player's disc and file layer: the public fields set what each query returns,
// and every call that changes state appends a short text to calls, so tests can check both what
// was called and in what order.
class FakeSelector : public app::RecordingSelector {
public:
    // SelectCdTrack accepts only drives from 0 up to, but not including, this count.
    int drives = 1;
    // A track number at or above this is refused with 0. A selection that succeeds returns this
    // count. In TrackThatCannotLoadFallsBackToMidi, track 12 (or 11, one less) is refused either
    // way.
    int tracksOnDisc = 10;
    // Set to discOnDrive by a selection that succeeds, and reset to 0 by UseMidi and CloseDrive;
    // GetSelectedDiscId reports it.
    uint32_t selectedDisc = 0;
    // The id copied into selectedDisc and into the search's disc output; PieceFoundLoadsItsTrack
    // expects the host to record this same value.
    uint32_t discOnDrive = 0x1234;
    // A negative value means not found, and the search then leaves its output arguments untouched.
    int foundDrive = -1;      // FindPieceDiscOrLast and FindPieceDisc
    int foundSource = 0;
    int foundTrack = 0;
    // Results handed out by OpenAudioFile, front first, with 0 once the queue runs dry; the tests
    // script 0 as a failed open, 1 as success and -1 as a cancelled chooser.
    std::deque<int> openResults;
    // GetAudioFileError reports text only when this is not empty, so leaving it empty drives the
    // prompt without error details.
    std::string error;
    // Returned by GetCurrentAudioFile; after a successful open the host's linked recording is
    // expected to become this path.
    std::string currentFile;
    int playState = 2;
    // The log the assertions read; tests clear it between phases so front() and back() refer to
    // one phase only.
    std::vector<std::string> calls;

    int DriveCount() const override { return drives; }
    int SelectCdTrack(int drive, int track) override
    {
        // Logged before the range check, so refused selections still show up in calls.
        calls.push_back("select " + std::to_string(drive) + " " + std::to_string(track));
        if (drive < 0 || drive >= drives || track >= tracksOnDisc)
            return 0;
        selectedDisc = discOnDrive;
        return tracksOnDisc;
    }
    uint32_t GetSelectedDiscId() override { return selectedDisc; }
    // Ignores the model and the flag; only foundDrive decides the outcome.
    int FindPieceDisc(const ScoreModel*, uint32_t* discId, int* sourceIndex, int* sourceValue, bool) override
    {
        calls.push_back("find");
        if (foundDrive >= 0) {
            *discId = discOnDrive;
            *sourceIndex = foundSource;
            *sourceValue = foundTrack;
        }
        return foundDrive;
    }
    // Delegates to FindPieceDisc, so both searches are steered by the same three found fields; the
    // name and the bool pointer are ignored.
    int FindPieceDiscOrLast(const ScoreModel* model, uint32_t* rememberedId, int* sourceIndex, int* sourceValue,
                            const std::string&, const bool*) override
    {
        return FindPieceDisc(model, rememberedId, sourceIndex, sourceValue, false);
    }
    // No disc is ever found by id in these tests.
    int FindDriveByDiscId(uint32_t) override { return -1; }
    int OpenAudioFile(int mode, const std::string* path) override
    {
        // A null path is logged as "-", which keeps "no path" apart from an empty path.
        calls.push_back("open " + std::to_string(mode) + " " + (path ? *path : "-"));
        if (openResults.empty())
            return 0;
        const int result = openResults.front();
        openResults.pop_front();
        return result;
    }
    bool GetAudioFileError(std::string* text) override
    {
        *text = error;
        return !error.empty();
    }
    bool GetCurrentAudioFile(std::string* path) const override
    {
        *path = currentFile;
        return !currentFile.empty();
    }
    bool HasAudioCodecs() const override { return true; }
    int GetPlayState() override { return playState; }
    void UseMidi() override
    {
        calls.push_back("midi");
        // Clears the selected disc so that a switch to MIDI can be seen through GetSelectedDiscId.
        selectedDisc = 0;
    }
    void StopCurrent() override { calls.push_back("stop"); }
    void CloseDrive(const std::string& drive) override
    {
        calls.push_back("close " + drive);
        selectedDisc = 0;
    }
    void RecheckDrives() override { calls.push_back("recheck"); }
};

// Records what the recording source asks of the window. The -99 starting values show whether
// SetPlaySource was ever called.
class FakeHost : public app::RecordingSourceHost {
public:
    // While true, a failed search is expected not to open another sync dialog.
    bool hidden = false;
    int dialogsClosed = 0;
    std::vector<std::string> syncDialogs;
    uint32_t recordedDisc = 0;
    int recordedTrack = 0;
    int playSource = -99;
    int cdTrack = -99;
    std::string linked;
    int viewStops = 0;
    int selectedDrive = -1;

    bool IsHidden() const override { return hidden; }
    void CloseCdDialogs() override { ++dialogsClosed; }
    void ShowSyncSourceDialog(const std::string& title, unsigned) override { syncDialogs.push_back(title); }
    void RecordCd(uint32_t discId, int track) override
    {
        recordedDisc = discId;
        recordedTrack = track;
    }
    void SetPlaySource(int choice, int track) override
    {
        playSource = choice;
        cdTrack = track;
    }
    std::string LinkedRecording() const override { return linked; }
    void SetLinkedRecording(const std::string& path) override { linked = path; }
    void StopViewPlayback() override { ++viewStops; }
    void SelectDrive(int drive) override { selectedDrive = drive; }
};

// Members are built in declaration order, so selector and host exist before source takes
// references to them. The model starts with two timing sources, and one test shrinks this to one.
class RecordingSourceTest : public ::testing::Test {
protected:
    RecordingSourceTest() { model.timingSources.resize(2); }
    ScoreModel model;
    FakeSelector selector;
    FakeHost host;
    app::RecordingSource source{selector, host};
    uint32_t remembered = 0;
    // Passed as the bool pointer argument; the fake search never reads it.
    bool ignore = false;
};

// Worked example: foundTrack 5 gives "select 0 4", so the track is selected one lower than found.
// The disc id comes from the successful selection, and the CD dialogs close once.
TEST_F(RecordingSourceTest, PieceFoundLoadsItsTrack)
{
    selector.foundDrive = 0;
    selector.foundSource = 1;
    selector.foundTrack = 5;
    EXPECT_TRUE(source.FindPieceCd(&model, &remembered, "Disc", "", &ignore));
    EXPECT_EQ(selector.calls.back(), "select 0 4");
    EXPECT_EQ(host.recordedTrack, 5);
    EXPECT_EQ(host.recordedDisc, 0x1234u);
    EXPECT_EQ(host.playSource, 4);
    EXPECT_EQ(host.cdTrack, 5);
    EXPECT_EQ(host.dialogsClosed, 1);
    EXPECT_TRUE(host.syncDialogs.empty());
}

TEST_F(RecordingSourceTest, OneTimingSourceAlwaysChoosesTheFirstRecording)
{
    // With a single timing source, foundSource 2 must not matter: the first recording is chosen.
    model.timingSources.resize(1);
    selector.foundDrive = 0;
    selector.foundSource = 2;
    selector.foundTrack = 1;
    source.FindPieceCd(&model, &remembered, "Disc", "", &ignore);
    EXPECT_EQ(host.playSource, app::kPlaySourceFirstRecording);
}

TEST_F(RecordingSourceTest, PieceNotFoundAsksForTheDisc)
{
    // The default foundDrive of -1 makes the search fail. The disc title becomes the dialog's
    // title, the player falls back to MIDI and no source index is set.
    EXPECT_FALSE(source.FindPieceCd(&model, &remembered, "Greatest Hits", "", &ignore));
    EXPECT_EQ(host.syncDialogs, std::vector<std::string>{"Greatest Hits"});
    EXPECT_TRUE(source.SyncSourceDialogUp());
    EXPECT_EQ(selector.calls.back(), "midi");
    EXPECT_EQ(source.SourceIndex(), -1);

    host.hidden = true;
    EXPECT_FALSE(source.FindPieceCd(&model, &remembered, "Again", "", &ignore));
    EXPECT_EQ(host.syncDialogs.size(), 1u);
}

TEST_F(RecordingSourceTest, TrackThatCannotLoadFallsBackToMidi)
{
    ScriptedPrompt prompt;
    // The prompt must appear with this text, answered OK, before playback falls back to MIDI with
    // no CD track.
    prompt.Expect("Can't load track 12 of CD", common::kIdOk);
    EXPECT_FALSE(source.LoadCdTrack(0, 12, 0));
    EXPECT_EQ(host.playSource, 0);
    EXPECT_EQ(host.cdTrack, -1);
}

TEST_F(RecordingSourceTest, DiscInsertedWhileWatchingIsFound)
{
    // This search fails and leaves the source waiting for a disc; only then does the fake start
    // finding the piece.
    source.FindPieceCd(&model, &remembered, "Disc", "", &ignore);
    selector.calls.clear();
    selector.foundDrive = 0;
    selector.foundSource = 0;
    selector.foundTrack = 3;
    EXPECT_TRUE(source.OnMediaChange("/dev/sr1", true));
    // The drive is closed before the search runs.
    EXPECT_EQ(selector.calls.front(), "close /dev/sr1");
    EXPECT_EQ(host.cdTrack, 3);
    EXPECT_EQ(host.playSource, app::kPlaySourceFirstRecording);

    // Not watching: the drive is closed and nothing is searched.
    source.ToggleWatch();
    EXPECT_EQ(source.WatchMode(), app::CdWatchMode::Off);
    selector.calls.clear();
    source.OnMediaChange("/dev/sr0", true);
    EXPECT_EQ(selector.calls, std::vector<std::string>{"close /dev/sr0"});
    selector.calls.clear();
    // An empty drive name is expected to be rejected before any selector call.
    EXPECT_FALSE(source.OnMediaChange("", true));
    EXPECT_TRUE(selector.calls.empty());
}

TEST_F(RecordingSourceTest, RemovedDiscReturnsToMidi)
{
    // Removing a disc should bring the selected id back to 0; the fake clears it through either
    // UseMidi or CloseDrive.
    selector.selectedDisc = 0x1234;
    source.OnMediaChange("/dev/sr1", false);
    EXPECT_EQ(selector.GetSelectedDiscId(), 0u);
    // A later watch finds nothing and keeps MIDI current.
    selector.selectedDisc = 0x1234;
    source.WatchForCd();
    EXPECT_EQ(selector.calls.back(), "find");
}

TEST_F(RecordingSourceTest, MissingFileRetriedThenOpened)
{
    host.linked = "/music/gone.ogg";
    // The first open fails, the scripted Retry answer leads to a second open, and that one
    // succeeds.
    selector.openResults = {0, 1};
    selector.error = "file not found";
    selector.currentFile = "/music/found.ogg";
    ScriptedPrompt prompt;
    prompt.Expect("The following error occured when loading the audio file\nfile not found", common::kIdRetry);
    EXPECT_TRUE(source.OpenAudioFile(false));
    EXPECT_EQ(host.linked, "/music/found.ogg");
    EXPECT_EQ(host.playSource, app::kPlaySourceFirstRecording);
    EXPECT_EQ(host.cdTrack, 0);
    // The first attempt uses mode 0 with the linked path.
    EXPECT_EQ(selector.calls[0], "open 0 /music/gone.ogg");
}

TEST_F(RecordingSourceTest, FailureWithoutTextThenCancelled)
{
    // One failed open with no error text should produce the generic message; Cancel then ends the
    // loop with MIDI.
    selector.openResults = {0};
    ScriptedPrompt prompt;
    prompt.Expect("Error loading audio file", common::kIdCancel);
    EXPECT_FALSE(source.OpenAudioFile(true));
    EXPECT_EQ(host.playSource, 0);
    EXPECT_EQ(host.cdTrack, -1);
}

TEST_F(RecordingSourceTest, ChooserCancelledClearsLinkedRecording)
{
    host.linked = "/music/old.ogg";
    // -1 opens no prompt; the fixture sets none up, so the linked recording is cleared and view
    // playback stops once.
    selector.openResults = {-1};
    selector.playState = 4;
    EXPECT_FALSE(source.OpenAudioFile(true));
    EXPECT_EQ(host.linked, "");
    EXPECT_EQ(host.playSource, 0);
    EXPECT_EQ(host.viewStops, 1);
}

TEST_F(RecordingSourceTest, LinkedRecordingOpensWithoutAsking)
{
    host.linked = "/music/take.ogg";
    // Mode -1 with the linked path, and no prompt is scripted.
    selector.openResults = {1};
    EXPECT_TRUE(source.LoadLinkedRecording(&model, &remembered, "Disc", "", &ignore));
    EXPECT_EQ(selector.calls[0], "open -1 /music/take.ogg");
    EXPECT_EQ(host.playSource, app::kPlaySourceFirstRecording);
    EXPECT_EQ(host.cdTrack, 0);
}

TEST_F(RecordingSourceTest, WatchModes)
{
    // The failed search leaves the sync dialog up. Choosing MIDI closes it and suspends watching
    // until EndCdWait, and ToggleWatch then switches between Off and On.
    source.FindPieceCd(&model, &remembered, "Disc", "", &ignore);
    source.OnUseMidiChosen();
    EXPECT_EQ(source.WatchMode(), app::CdWatchMode::Suspended);
    EXPECT_FALSE(source.SyncSourceDialogUp());
    source.EndCdWait();
    EXPECT_EQ(source.WatchMode(), app::CdWatchMode::On);
    source.ToggleWatch();
    EXPECT_EQ(source.WatchMode(), app::CdWatchMode::Off);
    source.ToggleWatch();
    EXPECT_EQ(source.WatchMode(), app::CdWatchMode::On);
    EXPECT_EQ(source.OnDiscInserted(), app::kPlaySourceFirstRecording);
    EXPECT_EQ(source.PerformanceEntries().size(), 2u);
}

} // namespace
