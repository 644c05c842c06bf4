// Loading score files into the document: every kind of reader result, quiet
// mode, read-only and transient documents, the trailer's settings, and the
// selections the document makes current.
#include "app/pellum_doc.h"

#include "app/desktop/command_line.h"
#include "app/command_line_export.h"
#include "app/instrument_choices.h"
#include "app_test_scores.h"
#include "score/model/scoreservices.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using playback::InstrumentListModel;
using score::PageRect;

using score::CurrentScoreContext;
using score::GetPageHighlight;
using score::MtdFile;
using score::Rect16;
using score::ScoreModel;

namespace {

using namespace app;
using testing_support::ScriptedPrompt;

// Stands in for the document's host: each callback is recorded as a counter, a flag or a list, so
// a test can check which host calls an open made and how many times. Only `quiet` feeds back into
// the document.
class FakeHost : public DocumentHost {
public:
    bool IsQuiet() const override { return quiet; }
    void SetQuietFailure() override { quietFailure = true; }
    bool IsMainWindowHidden() const override { return false; }
    void StopActivePlayer() override { ++stops; }
    void ClearBackWindow() override { ++backWindowCleared; }
    void AddToRecentFiles(const std::filesystem::path& path) override { recent.push_back(path); }
    // Returns the text for a menu entry, or an empty string when the entry is negative or past the
    // end of menuTexts. For example, with three texts, entry 9 gives "".
    std::string InstrumentMenuText(int entry) const override
    {
        return entry >= 0 && static_cast<size_t>(entry) < menuTexts.size() ? menuTexts[static_cast<size_t>(entry)]
                                                                            : std::string();
    }
    void SelectInstrumentText(const std::string& text) override { selectedTexts.push_back(text); }
    void OpenFailed() override { ++openFailures; }

    // Set by a test before opening. IsQuiet reports it, and the later fields only record what the
    // document called.
    bool quiet = false;
    int openFailures = 0;
    bool quietFailure = false;
    int stops = 0;
    int backWindowCleared = 0;
    std::vector<std::filesystem::path> recent;
    std::vector<std::string> menuTexts;
    std::vector<std::string> selectedTexts;
};

class PellumDocTest : public ::testing::Test {
protected:
    // Writes a generated score with the given number of measures into the test's temporary root
    // and returns its path. A larger count is used where a test needs more than one page.
    std::filesystem::path Score(const char* name = "piece.mtd", int measures = 8)
    {
        return app_test::WriteScore(env_.Root() / name, measures);
    }
    // Reads the whole file as raw bytes, so a file can be compared byte for byte before and after
    // a save.
    std::vector<char> Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the file's content with the given bytes. An empty vector leaves an empty file,
    // which the reader rejects as not a true MTD file.
    void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Root() is the folder that every file a test writes goes into.
    testing_support::TempEnvironment env_;
    FakeHost host_;
};

TEST_F(PellumDocTest, OpensAScoreWithItsModelAndTitle)
{
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(Score()));
    EXPECT_GT(document.PageCount(), 0);
    ASSERT_NE(document.Model(), nullptr);
    EXPECT_EQ(document.Title(), "Test Piece");
    EXPECT_TRUE(document.IsFullScoreSelected());
    EXPECT_TRUE(document.IsWriteable());
    EXPECT_EQ(document.Instruments().Count(), 2);
    // The same open also adds exactly one recent-file entry.
    EXPECT_EQ(host_.stops, 1) << "an open stops the player first";
    EXPECT_EQ(host_.recent.size(), 1u);
}

TEST_F(PellumDocTest, AnEmptyOrMissingFileFailsWithAnEmptyDocument)
{
    CPellumDoc document(host_);
    // A good score is opened first, so the failed opens below must clear a loaded document rather
    // than an empty one.
    ASSERT_TRUE(document.OnOpenDocument(Score()));
    const auto empty = env_.Root() / "empty.mtd";
    WriteBytes(empty, {});
    {
        ScriptedPrompt prompt;
        prompt.Expect("This is not a true MTD file.", common::kIdOk);
        EXPECT_FALSE(document.OnOpenDocument(empty));
    }
    // After the failure, page count, model, path and title are all reset, not left from the
    // earlier score.
    EXPECT_EQ(document.PageCount(), 0);
    EXPECT_EQ(document.Model(), nullptr);
    EXPECT_TRUE(document.PathName().empty());
    EXPECT_TRUE(document.Title().empty());
    ScriptedPrompt prompt;
    prompt.Expect("Failed to open document.", common::kIdOk);
    EXPECT_FALSE(document.OnOpenDocument(env_.Root() / "missing.mtd"));
}

// Opens the FIFO's other end if the test is still waiting on it after a
// while, so that a fault ends in a failed assertion, not a hung test.
class FifoGuard {
public:
    // The thread waits up to ten seconds for done_. If the destructor sets it first, the wait
    // returns true and the thread leaves. Otherwise it opens the FIFO for writing without
    // blocking, which gives a reader blocked on the FIFO a writer so its open returns. The
    // descriptor is closed at once, and an open that fails (no reader) is skipped.
    explicit FifoGuard(std::filesystem::path fifo)
        : thread_([this, fifo] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done_; }))
                  return;
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // done_ is set under the lock before the notify, so the predicate sees it even when the notify
    // comes before the thread reaches its wait. The join keeps the thread from outliving the mutex
    // and condition variable.
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    // Declared last, so it is constructed after the mutex, condition variable and flag that its
    // lambda uses, and destroyed before them.
    std::thread thread_;
};

// Only a regular file is opened: a FIFO would block the window thread until
// someone wrote to it, a device or folder holds no score.
TEST_F(PellumDocTest, AnythingButARegularFileIsRefusedAtOnce)
{
    // Each of the FIFO, the folder and /dev/null is tried on a document that already holds a good
    // score, so the loop can check that the refused open leaves that score in place.
    const auto fifo = env_.Root() / "pipe.mtd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = env_.Root() / "folder.mtd";
    std::filesystem::create_directory(folder);
    const auto score = Score();
    // Made before the loop, so an open that blocks on the FIFO ends within ten seconds instead of
    // hanging the run.
    FifoGuard guard(fifo);
    for (const std::filesystem::path& path : {fifo, folder, std::filesystem::path("/dev/null")}) {
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(score));
        // The host's OpenFailed count must rise by exactly one for each refused path.
        const int failuresBefore = host_.openFailures;
        {
            ScriptedPrompt prompt;
            prompt.Expect("Failed to open document.", common::kIdOk);
            EXPECT_FALSE(document.OnOpenDocument(path)) << path;
        }
        EXPECT_EQ(host_.openFailures, failuresBefore + 1) << "the host hears of it before the message";
        EXPECT_EQ(document.PathName(), score) << "the open document stays: " << path;
    }

    // Without a window the export says so on its error stream and fails.
    PellumCommandLineInfo line;
    // kFilePrintTo takes printerName as the output path. With the FIFO as input, the export
    // returns 1, prints the failure on `errors` and creates no output file.
    line.midiExport = true;
    line.shellCommand = ShellCommand::kFilePrintTo;
    line.fileName = fifo.string();
    line.printerName = (env_.Root() / "out.mid").string();
    std::ostringstream errors;
    EXPECT_EQ(RunCommandLineMidiExport(line, errors), 1);
    EXPECT_NE(errors.str().find("Failed to open document."), std::string::npos) << errors.str();
    EXPECT_FALSE(std::filesystem::exists(line.printerName));
}

// A failed open names the file and the reason, in the box and on the
// command line's error stream alike.
TEST_F(PellumDocTest, AFailedOpenSaysWhichFileAndWhy)
{
    const auto folder = env_.Root() / "folder.mtd";
    std::filesystem::create_directory(folder);
    const auto empty = env_.Root() / "empty.mtd";
    WriteBytes(empty, {});
    const auto missing = env_.Root() / "nosuch.mtd";
    // Each case gives the exact box text for one kind of failure. A missing file is prefixed with
    // "Failed to open document.", a folder and a device are named by their quoted path, and an
    // empty file is prefixed with its name and a colon.
    const struct {
        std::filesystem::path path;
        std::string expected;
    } cases[] = {
        {missing, "Failed to open document.\n\nThe file \"" + missing.string() + "\" does not exist."},
        {folder, "\"" + folder.string() + "\" is a folder, not a score file."},
        {"/dev/null", "\"/dev/null\" is not a score file: it is a device, pipe or socket, not a regular file."},
        {empty, "The file \"" + empty.string() + "\":\n\nThis is not a true MTD file."},
    };
    for (const auto& c : cases) {
        // A fresh document for each case, so every failure starts from an empty document.
        CPellumDoc document(host_);
        ScriptedPrompt prompt;
        prompt.Expect(c.expected, common::kIdOk);
        EXPECT_FALSE(document.OnOpenDocument(c.path)) << c.path;
    }

    // No shell command is set here. A missing input still returns 1 and writes the same "does not
    // exist" text to the error stream.
    PellumCommandLineInfo line;
    line.midiExport = true;
    line.fileName = missing.string();
    std::ostringstream errors;
    EXPECT_EQ(RunCommandLineMidiExport(line, errors), 1);
    EXPECT_NE(errors.str().find(missing.string() + "\" does not exist."), std::string::npos) << errors.str();
}

TEST_F(PellumDocTest, ReaderResultsAskOrReport)
{
    // A truncated file: the reader reports a short read (a hard failure).
    auto bytes = Bytes(Score());
    const auto truncated = env_.Root() / "truncated.mtd";
    // Halving the bytes cuts the score off partway, so the reader runs short.
    bytes.resize(bytes.size() / 2);
    WriteBytes(truncated, bytes);
    CPellumDoc document(host_);
    {
        ScriptedPrompt prompt;
        // The prompt accepts the box with an empty expected text; the checks that follow require
        // exactly one box, whose button bits under kMbButtonMask are just kMbOk.
        prompt.Expect("", common::kIdOk);
        EXPECT_FALSE(document.OnOpenDocument(truncated));
        ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
        EXPECT_EQ(prompt.ShownBoxes()[0].style & common::kMbButtonMask, common::kMbOk) << "a hard failure only has OK";
    }
    EXPECT_EQ(document.PageCount(), 0);
}

TEST_F(PellumDocTest, QuietModeShowsNothingAndSetsTheExitCode)
{
    // With the host quiet, a failure goes to SetQuietFailure instead of a message box.
    host_.quiet = true;
    CPellumDoc document(host_);
    ScriptedPrompt prompt; // any box would fail the test
    EXPECT_FALSE(document.OnOpenDocument(env_.Root() / "missing.mtd"));
    EXPECT_TRUE(host_.quietFailure);
}

TEST_F(PellumDocTest, AFileNameWithAnEscapeIsDecodedOnlyWhenTheLiteralNameIsMissing)
{
    // A file literally named with "%20" opens under that literal name, with no decoding.
    const auto literal = Score("a%20b.mtd");
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(literal));
    EXPECT_EQ(document.PathName(), literal);
    // Only "c d.mtd" exists, so the open of "c%20d.mtd" falls back to the decoded name, and
    // PathName holds the decoded path.
    const auto spaced = Score("c d.mtd");
    ASSERT_TRUE(document.OnOpenDocument(env_.Root() / "c%20d.mtd"));
    EXPECT_EQ(document.PathName(), spaced);
}

TEST_F(PellumDocTest, ReadOnlyAndTransientDocumentsAreNotWriteable)
{
    const auto path = Score();
    // Leaves the score readable but not writable by its owner.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    // A process that can write anyway (access still reports W_OK, as for a superuser) makes the
    // writeable check meaningless, so either outcome passes then.
    EXPECT_TRUE(access(path.c_str(), W_OK) == 0 || !document.IsWriteable());
    // Restores full owner permissions before the next open.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

    // An open made with this marker produces a transient document, which is never writeable.
    document.SetTransientMarker(kDocumentArmed);
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_TRUE(document.IsTransient());
    EXPECT_FALSE(document.IsWriteable());
    // recent already holds the entry from the first open. Allowing at most one entry means the
    // transient open must not add a second.
    EXPECT_TRUE(host_.recent.empty() || host_.recent.size() == 1u) << "the transient document is not a recent file";
    const int cleared = host_.backWindowCleared;
    // A normal open replaces the transient document and must call ClearBackWindow at least once
    // more.
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_FALSE(document.IsTransient());
    EXPECT_GT(host_.backWindowCleared, cleared) << "replacing a transient document forgets the Back window";
}

TEST_F(PellumDocTest, UserSettingsSurviveAWriteAndARead)
{
    const auto path = Score();
    // Kept to check that removing the settings record restores the file byte for byte.
    const auto original = Bytes(path);
    {
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(path));
        EXPECT_FALSE(document.UserSettingsPresent());
        document.Instruments().SetInstrument(1, 40);
        document.SetTransposition(-2);
        // SaveUserSettings returns 1 when it has written the file. The scope then ends this
        // document before a fresh one reads the file back.
        ASSERT_EQ(document.SaveUserSettings(), 1);
    }
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_TRUE(document.UserSettingsPresent());
    EXPECT_EQ(document.Transposition(), -2);
    EXPECT_TRUE(document.InstrumentsChanged());
    // GetInstrument fills both the current instrument and the score's own instrument for part 1.
    int current = 0, score = 0;
    document.Instruments().GetInstrument(1, &current, &score);
    EXPECT_EQ(current, 40);
    // Back to the score's own settings: the record goes, the file is as it was.
    document.Instruments().SetInstrument(1, 128);
    document.SetTransposition(0);
    // This save also returns 1, and afterwards the file must equal the bytes from before any
    // settings were saved.
    ASSERT_EQ(document.SaveUserSettings(), 1);
    EXPECT_EQ(Bytes(path), original);
}

TEST_F(PellumDocTest, TheSettingsStateFollowsTheFileAfterEverySave)
{
    const auto path = Score();
    // Starts from the settings the instrument dialog would show, ticks saveChanges, sets the
    // transposition, and hands the result to KeepInstrumentChoices, whose bool the test asserts.
    const auto saveMyChanges = [](CPellumDoc& document, int transposition) {
        InstrumentListModel::Settings chosen = InstrumentDialogSettings(document, document.Transposition());
        chosen.saveChanges = true;
        chosen.transposition = transposition;
        return KeepInstrumentChoices(document, chosen);
    };
    {
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(path));
        document.Instruments().SetInstrument(1, 40);
        ASSERT_TRUE(saveMyChanges(document, 3));
        EXPECT_TRUE(document.UserSettingsPresent()) << "a written record is present at once";
    }
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    ASSERT_TRUE(document.UserSettingsPresent());
    // On a reopen that finds a record, the dialog's save box starts ticked.
    EXPECT_TRUE(InstrumentDialogSettings(document, document.Transposition()).saveChanges);

    // Nothing left to keep: the record goes, and the document says so before
    // any re-open does.
    int current = 0, score = 0;
    // Reads the score's own instrument into `score` and makes it current, so with transposition 0
    // nothing differs from the score.
    document.Instruments().GetInstrument(1, &current, &score);
    document.Instruments().SetInstrument(1, score);
    ASSERT_TRUE(saveMyChanges(document, 0));
    EXPECT_FALSE(document.UserSettingsPresent());
    EXPECT_FALSE(InstrumentDialogSettings(document, 0).saveChanges) << "the save box starts clear";
    {
        // A fresh document in its own scope checks the file on disk, not just the first document's
        // state.
        CPellumDoc reopened(host_);
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_FALSE(reopened.UserSettingsPresent());
    }

    // Saved again with a change in the same session: present again, as a re-open reads it.
    ASSERT_TRUE(saveMyChanges(document, -1));
    EXPECT_TRUE(document.UserSettingsPresent());
    CPellumDoc reopened(host_);
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_TRUE(reopened.UserSettingsPresent());
    EXPECT_EQ(reopened.Transposition(), -1);
}

TEST_F(PellumDocTest, ALinkedRecordingIsStoredRelativeAndReadBackWhole)
{
    // The score and the recording sit in sibling folders, so the link must lead out of scores/
    // into audio/. Reading it back must give the same path as the one set.
    const auto folder = env_.Root() / "scores";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(env_.Root() / "audio");
    const auto path = app_test::WriteScore(folder / "piece.mtd", 8);
    // take.wav is never created: linking a recording does not require the file to exist.
    const auto recording = env_.Root() / "audio" / "take.wav";
    {
        CPellumDoc document(host_);
        ASSERT_TRUE(document.OnOpenDocument(path));
        // Returns 1 when the link is written and 0 when the same link is already stored.
        EXPECT_EQ(document.SetLinkedRecording(recording), 1);
        EXPECT_EQ(document.SetLinkedRecording(recording), 0) << "the same link again writes nothing";
    }
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(document.LinkedRecording(), recording);
}

TEST_F(PellumDocTest, SelectionsBecomeTheCurrentContext)
{
    CPellumDoc document(host_);
    // Sixteen measures give SelectSection a passage within the score.
    ASSERT_TRUE(document.OnOpenDocument(Score("piece.mtd", 16)));
    EXPECT_FALSE(document.SelectWholeScore()) << "the whole score is already current";
    // After a section is chosen, the full-score state is off, and the current score context must
    // report at least one highlight rectangle for page 0.
    ASSERT_TRUE(document.SelectSection(2048));
    EXPECT_FALSE(document.IsFullScoreSelected());
    std::vector<Rect16> rectangles;
    EXPECT_GT(GetPageHighlight(CurrentScoreContext(), 0, &rectangles), 0);
    // Returns true here because the selection changes, unlike the call above made while the whole
    // score was already current.
    EXPECT_TRUE(document.SelectWholeScore());
    EXPECT_TRUE(document.IsFullScoreSelected());
    // A box over the whole page selects music; one off the paper does not.
    const MtdFile& file = document.File();
    // The box runs from the page area's left and top to left plus width and top plus height, so it
    // covers the whole page area.
    EXPECT_TRUE(document.SelectBox(0, file.GetPageAreaLeft(), file.GetPageAreaTop(),
                                   file.GetPageAreaLeft() + file.GetPageAreaWidth(),
                                   file.GetPageAreaTop() + file.GetPageAreaHeight(), true));
    EXPECT_FALSE(document.IsFullScoreSelected());
    EXPECT_FALSE(document.SelectBox(0, 0, 0, 10, 10, false));
}

// The instrument box follows the current instrument, and a selection of one
// part's music makes that part current.
TEST_F(PellumDocTest, ASelectionOfOnePartMakesItTheCurrentInstrument)
{
    // Index 0 is the all-instruments entry, so instrument numbers 1 and 2 map to "Right" and
    // "Left".
    host_.menuTexts = {"All Instruments", "Right", "Left"};
    CPellumDoc document(host_);
    ASSERT_TRUE(document.OnOpenDocument(Score("piece.mtd", 8)));
    const ScoreModel& model = *document.Model();
    ASSERT_FALSE(model.pages.empty());
    ASSERT_GE(model.pages[0].systemCount, 1);
    // The checks below need a first system with at least two staves, so that staff index 1 exists.
    ASSERT_GE(model.pages[0].systems[0].staffCount, 2);

    // A box over the lower staff of the first system only: the Left part.
    const auto& staff = model.pages[0].systems[0].staves[1].rect;
    // The box is pulled 10 units inside the second staff's rectangle on every side, so it touches
    // only that staff. Instrument 2 becomes current, and the host is asked to show "Left" exactly
    // once.
    ASSERT_TRUE(document.SelectBox(0, staff.left + 10, staff.top + 10, staff.right - 10, staff.bottom - 10, true));
    EXPECT_EQ(document.CurrentInstrument(), 2);
    EXPECT_EQ(host_.selectedTexts, std::vector<std::string>{"Left"});

    // A passage of both parts leaves the instrument as it was.
    ASSERT_TRUE(document.SelectSection(2048));
    EXPECT_EQ(document.CurrentInstrument(), 2);
    // No new text reaches the host, so the list still holds only "Left".
    EXPECT_EQ(host_.selectedTexts.size(), 1u);

    // Choosing an instrument shows it; an entry the menu lacks shows nothing.
    document.SelectInstrument(1);
    EXPECT_EQ(host_.selectedTexts.back(), "Right");
    // Instrument 9 is past the three menu texts. The host lookup gives an empty string, the
    // instrument still becomes current, and no text is selected, so the list stays at two.
    document.SetCurrentInstrument(9);
    EXPECT_EQ(document.CurrentInstrument(), 9);
    EXPECT_EQ(host_.selectedTexts.size(), 2u);
}

// What stays untinted, on the view and on the pages the performance turns to.
TEST_F(PellumDocTest, SelectionRectanglesCoverThePassageOnEachPage)
{
    CPellumDoc document(host_);
    // Forty measures make the score run past one page, which the page-1 checks below need.
    ASSERT_TRUE(document.OnOpenDocument(Score("piece.mtd", 40)));
    ASSERT_GT(document.PageCount(), 1);
    // Starts as true, so the test can see SelectionRectangles set it to false.
    bool has = true;
    EXPECT_FALSE(document.SelectionRectangles(0, &has)) << "the whole score tints nothing";
    EXPECT_FALSE(has);

    // The first system of page 1 only.
    int left = 0, top = 0, right = 0, bottom = 0;
    // FindMeasure fills the rectangle of measure 1 and returns a value of zero or more on success.
    // The box is drawn 10 units inside that rectangle.
    ASSERT_GE(document.FindMeasure(1, &left, &top, &right, &bottom), 0);
    ASSERT_TRUE(document.SelectBox(0, left + 10, top + 10, right - 10, bottom - 10, true));
    std::vector<Rect16> staves;
    ASSERT_GT(GetPageHighlight(CurrentScoreContext(), 0, &staves), 0);
    auto first = document.SelectionRectangles(0, &has);
    ASSERT_TRUE(first);
    EXPECT_TRUE(has);
    ASSERT_EQ(first->size(), staves.size());
    // Each returned rectangle is the matching highlight staff widened by kSelectionMargin above
    // and below, with left and right unchanged.
    for (size_t i = 0; i < staves.size(); ++i)
        EXPECT_EQ((*first)[i], (PageRect{staves[i].left, staves[i].top - kSelectionMargin, staves[i].right,
                                         staves[i].bottom + kSelectionMargin}));
    // A page the passage does not reach: all of it is tinted.
    auto second = document.SelectionRectangles(1, &has);
    ASSERT_TRUE(second);
    EXPECT_FALSE(has);
    // With nothing selected on page 1, the result is the single rectangle {0, 0, 1, 1} and `has`
    // is false.
    EXPECT_EQ(*second, (std::vector<PageRect>{{0, 0, 1, 1}}));

    // One instrument of the whole score: its staves on every page.
    ASSERT_TRUE(document.SelectWholeScore());
    // Choosing instrument 2 after the whole score gives page 1 rectangles of its own, and `has` is
    // true.
    document.SelectInstrument(2);
    auto part = document.SelectionRectangles(1, &has);
    ASSERT_TRUE(part);
    EXPECT_TRUE(has);
}

TEST_F(PellumDocTest, CommandLineExportWritesBesideTheScoreAndFailsCleanly)
{
    const auto path = Score();
    PellumCommandLineInfo line;
    line.midiExport = true;
    // kFilePrint writes beside the score: the .mtd extension is replaced by .mid in the same
    // folder.
    line.shellCommand = ShellCommand::kFilePrint;
    line.fileName = path.string();
    std::ostringstream errors;
    EXPECT_EQ(RunCommandLineMidiExport(line, errors), 0) << errors.str();
    auto midi = path;
    midi.replace_extension(".mid");
    // A MIDI header chunk is 14 bytes and a track chunk header 8 more, so more than 22 bytes means
    // a track with content. "MThd" is the header chunk's tag.
    EXPECT_EQ(Bytes(midi).size() > 22, true);
    EXPECT_EQ(std::string(Bytes(midi).data(), 4), "MThd");

    line.shellCommand = ShellCommand::kFilePrintTo;
    // An output path in a folder that does not exist fails with 1 and creates nothing.
    line.printerName = (env_.Root() / "no such folder" / "out.mid").string();
    EXPECT_EQ(RunCommandLineMidiExport(line, errors), 1);
    EXPECT_FALSE(std::filesystem::exists(line.printerName));

    // Naming the score itself as the output still exports, and the score's bytes must stay
    // unchanged.
    line.printerName = path.string();
    // Quiet mode writes nothing to the error stream, even when the missing input below fails with
    // 1.
    line.quiet = true;
    std::ostringstream quietErrors;
    const auto before = Bytes(path);
    EXPECT_EQ(RunCommandLineMidiExport(line, quietErrors), 0) << ".mtd becomes .mid, the score is kept";
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(quietErrors.str().empty());

    line.fileName = (env_.Root() / "missing.mtd").string();
    EXPECT_EQ(RunCommandLineMidiExport(line, quietErrors), 1);
    EXPECT_TRUE(quietErrors.str().empty());
}

} // namespace
