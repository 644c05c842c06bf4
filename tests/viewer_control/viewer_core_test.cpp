// The viewer core without a window: PARAMs, scroll arithmetic, layout, page
// steps, fallback lines, the content decision and a document read in pieces.
#include "support/temp_environment.h"
#include "resources/string_ids.h"
#include "tests/viewer_control/viewer_core_fakes.h"
#include "viewer_control/embedded_font.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include "platform/gfx/dc_objects.h"

using namespace viewer;
using namespace viewer_test;

namespace {

// The same packing as FakeView::MakeColor, handed to ReadTagParameters as its colour maker.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return r | g << 8 | b << 16;
}

// The list is read in order, so where a name repeats, the later pair is the one seen last.
ViewerParams Read(std::vector<std::pair<std::string, std::string>> list)
{
    ListParams params(std::move(list));
    return ReadTagParameters(&params, Rgb);
}

// Each test calls Make before using core; TearDown calls Teardown only if a core was made.
struct CoreFixture : ::testing::Test {
    // The core reads and writes the settings store: never the real one.
    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    std::unique_ptr<CViewerCore> core;

    // lastZoom lives in ProcessState(), not in the core, so it is reset before each core is built
    // to keep a zoom from an earlier test out of this one. A repeated Make replaces the previous
    // core.
    void Make(std::vector<std::pair<std::string, std::string>> params = {})
    {
        ProcessState().lastZoom = kZoomNone;
        core = std::make_unique<CViewerCore>(ViewerServices{nullptr, nullptr, &settings, &clock});
        ListParams reader(std::move(params));
        core->Initialize(&view, &browser, &reader);
    }
    void TearDown() override
    {
        if (core)
            core->Teardown();
    }
    // The reader starts at byte 0. The tests read a result of 0 as the whole document read and a
    // nonzero result as a failure.
    int32_t ReadInPieces(const std::vector<uint8_t>& bytes, size_t piece)
    {
        PieceReader reader{&bytes, 0, piece};
        return core->ReadDownload(&PieceReader::Read, &reader);
    }
};

} // namespace

TEST(TagParameters, NamesWithoutCaseFormsDefaultsAndTheLastWins)
{
    ViewerParams defaults = Read({});
    EXPECT_EQ(defaults.fit, kNotGiven);
    EXPECT_EQ(defaults.background, kWhite);
    EXPECT_EQ(defaults.gap, 80);
    EXPECT_TRUE(defaults.bar);
    EXPECT_TRUE(defaults.menu);
    EXPECT_EQ(defaults.ply, kNotGiven);
    // No reader at all gives ply 1, while an empty list leaves it kNotGiven.
    EXPECT_EQ(ReadTagParameters(nullptr, Rgb).ply, 1);

    EXPECT_EQ(Read({{"fit", "full"}}).fit, kZoomFull);
    EXPECT_EQ(Read({{"Fit", "HIGH"}}).fit, kZoomHigh);
    // The later "width" replaces "PAGE", and with it fit comes out as kNotGiven.
    EXPECT_EQ(Read({{"FIT", "PAGE"}, {"FIT", "width"}}).fit, kNotGiven);
    EXPECT_EQ(Read({{"BGCOLOR", "#00FF00"}}).background, Rgb(0, 255, 0));
    // The leading "#" is optional.
    EXPECT_EQ(Read({{"bgcolor", "00ff00"}}).background, Rgb(0, 255, 0));
    // One bad digit rejects the whole value and the default stays.
    EXPECT_EQ(Read({{"BGCOLOR", "#00FG00"}}).background, kWhite);
    // Each colour field has its own fallback: a short TEXT value gives 0, while a bad FOCAL value
    // gives kNoColor.
    EXPECT_EQ(Read({{"TEXT", "#12"}}).text, 0u);
    EXPECT_EQ(Read({{"FOCAL", "zz"}}).focal, kNoColor);
    // GAP is scaled, so 3 becomes 120. A non-number gives 0 rather than the default 80.
    EXPECT_EQ(Read({{"GAP", "3"}}).gap, 120);
    EXPECT_EQ(Read({{"GAP", "x"}}).gap, 0);
    ViewerParams barNo = Read({{"MENU", "NO"}, {"BAR", "NO"}});
    EXPECT_FALSE(barNo.bar);
    EXPECT_FALSE(barNo.menu);
    // A later BAR value also sets menu, overriding the earlier MENU NO.
    EXPECT_TRUE(Read({{"MENU", "NO"}, {"BAR", "YES"}}).menu);
    // PAGE is taken as counted from 1 and stored from 0: 9 becomes 8.
    EXPECT_EQ(Read({{"PAGE", "9"}}).page, 8);
    ViewerParams cd = Read({{"DID", "CD"}});
    EXPECT_EQ(cd.didBits, 1u);
    EXPECT_EQ(cd.cdMode, 2);
    ViewerParams no = Read({{"DID", "NO"}});
    EXPECT_EQ(no.didBits, 0xFu);
    EXPECT_EQ(no.cdMode, 0);
    // An FCD value that is not recognised still gives cdMode 2.
    EXPECT_EQ(Read({{"FCD", "maybe"}}).cdMode, 2);
    // An empty SRC counts as not given.
    ViewerParams emptySrc = Read({{"SRC", ""}});
    EXPECT_TRUE(emptySrc.pendingAddress.empty());
    EXPECT_FALSE(emptySrc.srcGiven);
    EXPECT_EQ(Read({{"SHR", "si"}}).shr, 2);
    EXPECT_EQ(Read({{"SHR", "perhaps"}}).shr, kNotGiven);
    // The later "n" wins, giving 0.
    EXPECT_EQ(Read({{"PLY", "y"}, {"ply", "n"}}).ply, 0);
    EXPECT_TRUE(Read({{"CRT", "NO"}}).crtOff);
    EXPECT_TRUE(Read({{"fullscreen", "Y"}}).fullScreen);
    // Unknown names leave every default in place.
    EXPECT_EQ(Read({{"unknown", "1"}}).gap, 80);
}

// An unset slot reads as "0". Setting a slot from its own value must keep the text, and setting it
// to an empty string unsets it.
TEST(StringSlot, UnsetReadsAsZeroAndItsOwnTextStays)
{
    StringSlot slot;
    EXPECT_STREQ(slot.Text(), "0");
    slot.Set("abc");
    slot.Set(slot.Value());
    EXPECT_STREQ(slot.Text(), "abc");
    SetHeapString(slot, "");
    EXPECT_FALSE(slot.IsSet());
}

// Fit maps 800 pixels onto 10000 twips. A wheel notch of 120 moves a sixteenth of that, 625 twips,
// from 5000 to 4375, and value is rewritten in pixels: 625 × 800 / 10000 = 50.
TEST(ScrollAxis, WheelNotchMovesASixteenthAndACentredPageStays)
{
    ScrollAxis axis;
    axis.viewExtent = 800;
    axis.pageExtent = 20000;
    axis.Fit(800, 10000, 0); // visible 10000 twips
    axis.FillScrollInfo();
    axis.position = 5000;
    int32_t value = 120;
    EXPECT_EQ(axis.Scroll(kScrollWheel, value), 5000 - 10000 / 16);
    EXPECT_EQ(value, 50); // 625 twips at 800 px per 10000

    // The 5000-twip page is narrower than the 10000 visible twips, so it is centred, with the
    // minimum below its origin. A line down then leaves the position at 0 and reports no pixels.
    ScrollAxis small;
    small.viewExtent = 800;
    small.pageOrigin = 720;
    small.pageExtent = 5000;
    small.Fit(800, 10000, 0);
    EXPECT_LT(small.minimum, small.pageOrigin);
    int32_t none = 0;
    EXPECT_EQ(small.Scroll(kScrollLineDown, none), 0);
    EXPECT_EQ(none, 0);
}

TEST_F(CoreFixture, LayoutFitsTheModesAndPageTakesTheVerticalPair)
{
    Make();
    auto bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(2, false));
    // DecideContent has to classify the download as a document before ReadDownload will take its
    // bytes.
    ASSERT_EQ(core->DecideContent("application/x-velmora", "http://h/a.mtd", 1), kDownloadKindDocument);
    ASSERT_GE(ReadInPieces(bytes, 4096), 0);
    core->SetWindowSize(1000, 1000, true, nullptr);

    core->SetZoom(kZoomWide);
    ASSERT_TRUE(core->View().LayoutValid());
    // 10800 twips of area plus the 80-twip gap over the 1000 pixels less the bar.
    EXPECT_EQ(core->View().Horizontal().viewExtent, 1000 - 16);
    // (984 × 10880 + 492) / 984 truncates to 10880, so wide zoom maps exactly the area plus gap
    // onto the 984 pixels.
    EXPECT_EQ(core->View().Horizontal().visibleExtent, (984 * (10800 + 80) + 984 / 2) / 984);

    core->SetZoom(kZoomPage);
    // At page zoom the height shows 14400 twips plus the 80-twip gap.
    EXPECT_EQ(core->View().Vertical().visibleExtent, 14400 + 80);
    EXPECT_GT(core->View().Horizontal().visibleExtent, core->View().Horizontal().pageExtent); // centred
    EXPECT_LT(core->View().Horizontal().minimum, core->View().Horizontal().pageOrigin);

    core->SetZoom(kZoomFull);
    // 15 twips a pixel: the whole page fits, so neither bar takes room.
    EXPECT_EQ(core->View().Vertical().visibleExtent, 15000);
    // 1000 pixels at 15 twips each gives the 15000 above.
    EXPECT_EQ(core->View().Horizontal().viewExtent, 1000);
}

// With three pages received, the last index is 2. A call returns true only when the page changes:
// 99 clamps to 2, a second 7 is already there, -4 clamps to 0, and there is nothing before page 0.
TEST_F(CoreFixture, PagesClampToThoseReceived)
{
    Make();
    auto bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(3, true));
    core->DecideContent("application/x-velmora", "http://h/a.mtd", 1);
    ASSERT_GE(ReadInPieces(bytes, 100), 0);
    EXPECT_TRUE(core->SetPage(99));
    EXPECT_EQ(core->View().Page(), 2);
    EXPECT_FALSE(core->SetPage(7));
    EXPECT_TRUE(core->SetPage(-4));
    EXPECT_EQ(core->View().Page(), 0);
    EXPECT_FALSE(core->PreviousPage());
}

// Before any document, the three lines are the viewer's name, the revision, and a null third line.
TEST_F(CoreFixture, PaintBeforeAPageShowsTheFallbackLines)
{
    Make();
    view.strings[platform::kIdsViewerName] = "Velmora Viewer Plugin";
    view.strings[platform::kIdsReadFailed] = "Failed to Read Music Document ";
    platform::gfx::Rect client{0, 0, 100, 100};
    core->Paint(nullptr, client);
    EXPECT_EQ(view.lines, (std::vector<std::string>{"Velmora Viewer Plugin", "Rev. 1.20.0", "-"}));
    // The second line becomes the file name taken from the address.
    core->DecideContent("application/x-velmora", "http://h/music/song.mtd", 1);
    core->Paint(nullptr, client);
    EXPECT_EQ(view.lines[1], "song.mtd");
    // Once the browser reports failure, the third line is the read-failure string.
    browser.failed = true;
    core->Paint(nullptr, client);
    EXPECT_EQ(view.lines[2], "Failed to Read Music Document ");
}

// The type match is case-sensitive, and a mode of 4 is refused even for the viewer's own type.
// Only the listed type and mode pairs give a reply or a document.
TEST_F(CoreFixture, ContentDecisionByTypeAndMode)
{
    Make();
    struct Case {
        const char* type;
        int32_t mode;
        int32_t kind;
    } cases[] = {
        {"application/x-velmora", 2, kDownloadKindReply}, {"image/gif", 2, kDownloadKindRefused},
        {"text/plain", 1, kDownloadKindRefused},          {"text/plain", 3, kDownloadKindReply},
        {"text/html", 2, kDownloadKindReply},             {"application/octet-stream", 1, kDownloadKindDocument},
        {"Application/X-Velmora", 1, kDownloadKindRefused}, {"application/x-velmora", 4, kDownloadKindRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core->DecideContent(c.type, "http://h/a.mtd", c.mode), c.kind) << c.type << " " << c.mode;

    // A "C|" drive in a file address becomes "C:", the file name is the last path segment, and the
    // local-file flag is set.
    core->DecideContent("application/x-velmora", "file:///C|/music/a.mtd", 1);
    EXPECT_EQ(core->Saving().SavedPath().Value(), "C:/music/a.mtd");
    EXPECT_EQ(core->FileName().Value(), "a.mtd");
    EXPECT_TRUE(core->Host().Flags() & kFlagLocalFile);
    // With a query, the file name is the value after "=", not the script's name.
    core->DecideContent("application/x-velmora", "http://h/get.asp?id=1234", 1);
    EXPECT_EQ(core->FileName().Value(), "1234");
}

TEST_F(CoreFixture, KeptDocumentIsCopiedWhileItArrivesAndSavedWhereTheUserSays)
{
    Make();
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    spec.flags = kPageTableKeep | 0x0100;
    auto bytes = mtdwriter::WriteScoreFile(spec);
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    // Pieces of 333 bytes do not line up with the document's structure, so the copy must be
    // assembled across piece boundaries.
    ASSERT_EQ(ReadInPieces(bytes, 333), 0);
    EXPECT_EQ(core->Saving().State(), kSaveKeeping);
    EXPECT_EQ(core->Reader().PageCount(), 2);
    EXPECT_EQ(core->Progress().End(), bytes.size());

    // The queued answer is used as the save name, so the temporary copy is moved once to that
    // path.
    view.saveAnswers = {"/music/Song.mtd"};
    core->OnDocumentDone(false, 0);
    ASSERT_EQ(view.moves.size(), 1u);
    const auto& copy = view.files["/music/Song.mtd"];
    ASSERT_EQ(copy.size(), bytes.size());
    // The page table is the document's with the keep flags masked off.
    std::vector<uint8_t> expected = bytes;
    // The expected copy is the document with the flag word masked. The search starts at offset 12
    // and stops at the first "mtdp"; the bound keeps all 16 bytes from the tag in range, and the
    // flags are the little-endian pair at offsets 14 and 15.
    for (size_t i = 12; i + 16 <= expected.size(); ++i)
        if (std::memcmp(&expected[i], "mtdp", 4) == 0) {
            uint16_t flags = expected[i + 14] | expected[i + 15] << 8;
            flags &= kKeptPageTableMask;
            expected[i + 14] = flags & 0xFF;
            expected[i + 15] = flags >> 8;
            break;
        }
    EXPECT_EQ(copy, expected);
    ASSERT_EQ(view.logLines.size(), 1u);
    // The line has three tab-separated fields: a fixed word, the FakeClock seconds as a UTC
    // timestamp, and the quoted saved path.
    EXPECT_EQ(view.logLines[0], "Fre\t2023-11-14T22:13:20Z\t\"/music/Song.mtd\"");
    EXPECT_EQ(core->Saving().State(), kSaveDone);
    EXPECT_EQ(view.documentInfo, 1);
}

TEST_F(CoreFixture, CopyIsRefusedOnAWriteErrorAndTheErrorIsShownOnce)
{
    Make();
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    spec.flags = kPageTableKeep;
    auto bytes = mtdwriter::WriteScoreFile(spec);
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    // Every write to the temporary copy now fails with this code.
    view.writeError = 28;
    EXPECT_NE(ReadInPieces(bytes, 500), 0);
    EXPECT_EQ(core->Saving().FirstError(), 28);
    core->OnDocumentDone(false, -5);
    // Many writes failed, yet only one file error is shown.
    EXPECT_EQ(view.fileErrors, (std::vector<unsigned>{platform::kIdsDownloadFailed}));
    // CreateTempFile made an empty entry under this name, so its absence means the copy was
    // removed.
    EXPECT_TRUE(view.files.count("/tmp/copy3.mtd") == 0);
}

TEST_F(CoreFixture, WithoutTheKeepFlagNoCopyIsMade)
{
    Make();
    auto bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(2, true));
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    // Even one-byte pieces create no file, and with no copy there is no save prompt and no log
    // line.
    ASSERT_EQ(ReadInPieces(bytes, 1), 0);
    EXPECT_TRUE(view.files.empty());
    core->OnDocumentDone(false, 0);
    EXPECT_TRUE(view.askedSample.empty());
    EXPECT_TRUE(view.logLines.empty());
}

TEST_F(CoreFixture, DecliningTheSaveNameKeepsTheTemporaryCopy)
{
    Make();
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    spec.flags = kPageTableKeep;
    auto bytes = mtdwriter::WriteScoreFile(spec);
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    ASSERT_EQ(ReadInPieces(bytes, 64), 0);
    view.yes = false; // no to string 59
    core->OnDocumentDone(false, 0);
    EXPECT_EQ(view.questions, (std::vector<unsigned>{platform::kIdsSaveNow}));
    // Declining leaves the saved path as the bare file name, and nothing is logged.
    EXPECT_EQ(core->Saving().SavedPath().Value(), core->FileName().Value());
    EXPECT_TRUE(view.logLines.empty());
}

TEST_F(CoreFixture, ProgressTextAndStatusPacing)
{
    Make();
    // The status checked below starts with "opening " although this string is set to something
    // else.
    view.strings[platform::kIdsOpeningStatus] = "unused";
    auto bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(2, true));
    core->SetWindowSize(800, 600, true, nullptr);
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    ASSERT_EQ(ReadInPieces(bytes, 50), 0);
    core->OnProgress(1);
    ASSERT_FALSE(browser.statuses.empty());
    EXPECT_EQ(browser.statuses.back().rfind("opening ", 0), 0u);
    EXPECT_NE(browser.statuses.back().find("100% of"), std::string::npos);
    EXPECT_NE(browser.statuses.back().find("(got page 2 of 2)"), std::string::npos);
    EXPECT_EQ(view.progress.back(), 100);
    EXPECT_EQ(core->View().Display(), PageDisplay::kPages);

    // Counting from the post at 10000, a move 1999 later posts nothing and one 3999 later posts
    // again.
    size_t posts = browser.statuses.size();
    core->OnMouseMove(10000);
    EXPECT_EQ(browser.statuses.size(), posts + 1);
    core->OnMouseMove(11999);
    EXPECT_EQ(browser.statuses.size(), posts + 1);
    core->OnMouseMove(13999);
    EXPECT_EQ(browser.statuses.size(), posts + 2);
}

TEST_F(CoreFixture, GoPendingRoutesByAddress)
{
    // The extension check ignores case, so ".MTD" is fetched as a document and the pending address
    // moves to fetching.
    Make({{"SRC", "http://h/x.MTD"}});
    core->GoPending();
    ASSERT_EQ(browser.downloads.size(), 1u);
    EXPECT_EQ(browser.downloads[0].second, kDownloadModeDocument);
    EXPECT_FALSE(core->Requests().Pending().IsSet());
    EXPECT_EQ(core->Requests().Fetching().Value(), "http://h/x.MTD");

    // An address with a query goes out as a reply download.
    core->Requests().SetPending("http://h/page?x=1", false);
    core->GoPending();
    EXPECT_EQ(browser.downloads.back().second, kDownloadModeReply);
}

TEST(EmbeddedFont, OnlyPlainFontBaseNames)
{
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"Zeph.ttf", true},   {"zeph.OTF", true}, {"../x.ttf", false}, {"a/b.ttf", false},
                 {"x.ttf\n", false},   {"a\x01.ttf", false}, {".hidden.ttf", false}, {"font.exe", false},
                 {"font.ttf.sh", false}, {"a\\b.ttf", false}};
    // Only plain base names ending in .ttf or .otf, in any case, pass. Either slash, parent
    // references, control characters, a leading dot, or any other final extension fails.
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeFontFileName(c.name), c.safe) << c.name;
}

// A download whose data stops short, or that the reader refuses, ends the
// wait with a message and leaves no progress text standing; so does a local
// file cut in half.
TEST_F(CoreFixture, AShortOrRefusedDocumentIsReportedWhenItsDataEnds)
{
    const auto whole = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(3, true));
    // The first chunk claims more than the container holds.
    auto damaged = whole;
    // The refused case expects a different message id from the short cases.
    std::fill(damaged.begin() + 16, damaged.begin() + 20, uint8_t{0xFF});
    struct Case {
        const char* name;
        const char* address;
        std::vector<uint8_t> bytes;
        unsigned message;
    };
    const Case cases[] = {
        {"half", "http://h/study.mtd", {whole.begin(), whole.begin() + whole.size() / 2}, 65},
        {"first 100 bytes", "http://h/study.mtd", {whole.begin(), whole.begin() + 100}, 65},
        {"header only", "http://h/study.mtd", {whole.begin(), whole.begin() + 6}, 65},
        {"refused", "http://h/study.mtd", damaged, 64},
        {"local half", "file:///music/study.mtd", {whole.begin(), whole.begin() + whole.size() / 2}, 65},
    };
    // Each case starts from fresh fakes and a fresh core, and tears the core down and resets it
    // itself, so the fixture's TearDown has nothing left to do.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        view = FakeView();
        browser = FakeBrowser();
        Make();
        // With the cursor outside the view, the status text left standing is the core's, not one
        // from mouse movement.
        view.cursorInView = false;
        core->SetWindowSize(800, 600, true, nullptr);
        core->DecideContent("application/x-velmora", test.address, 1);
        int32_t result = ReadInPieces(test.bytes, 40);
        EXPECT_NE(result, 0);
        // Progress is reported as running, then as stopped, before the end of the document is
        // signalled.
        core->OnProgress(1);
        core->OnProgress(0);
        core->OnDocumentDone(false, result);
        EXPECT_EQ(view.messages, std::vector<unsigned>{test.message});
        ASSERT_EQ(view.captions.size(), 1u);
        EXPECT_EQ(view.captions[0], core->GetTitle());
        // "0" is what an unset slot reads as, so this shows the caption was really named.
        EXPECT_NE(view.captions[0], "0");
        EXPECT_GT(view.progressEnded, 0);
        if (!browser.statuses.empty()) {
            EXPECT_NE(browser.statuses.back().rfind("opening ", 0), 0u) << browser.statuses.back();
        }
        core->Teardown();
        core.reset();
    }
}

// After a whole document arrived and was saved, the status line shows its
// title, also when the mouse is elsewhere.
TEST_F(CoreFixture, TheProgressTextGivesWayToTheTitleWhenTheDocumentIsDone)
{
    Make();
    // Even with the cursor out of the view, the title must take over the status line.
    view.cursorInView = false;
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2, true);
    spec.flags = kPageTableKeep;
    auto bytes = mtdwriter::WriteScoreFile(spec);
    core->SetWindowSize(800, 600, true, nullptr);
    core->DecideContent("application/x-velmora", "http://h/song.mtd", 1);
    ASSERT_EQ(ReadInPieces(bytes, 100), 0);
    core->OnProgress(1);
    ASSERT_FALSE(browser.statuses.empty());
    ASSERT_EQ(browser.statuses.back().rfind("opening ", 0), 0u);
    view.saveAnswers = {"/music/Song.mtd"};
    core->OnDocumentDone(false, 0);
    ASSERT_EQ(view.logLines.size(), 1u);
    EXPECT_EQ(browser.statuses.back(), core->GetTitle());
    // A successful save shows no message box.
    EXPECT_TRUE(view.messages.empty());
}

// A failure's box is captioned by the document's file name, else by the
// name the failing address gives, else by the viewer's name; never "0".
TEST_F(CoreFixture, FailureCaptionsNameTheDocumentOrTheViewer)
{
    // The name string is set before Make, so the core has it from the start.
    view.strings[platform::kIdsViewerName] = "Velmora Viewer Plugin";
    Make();
    // The middle address has no file part, so its caption falls back to the viewer's name.
    const char* addresses[] = {"http://h/music/loop.mtd", "http://127.0.0.1:8080/", "file:///tmp/pipe.mtd"};
    for (const char* address : addresses)
        core->OnDownloadFailed(address);
    EXPECT_EQ(view.captions, (std::vector<std::string>{"loop.mtd", "Velmora Viewer Plugin", "pipe.mtd"}));
    EXPECT_EQ(view.messages, std::vector<unsigned>(3, platform::kIdsDealerUnreachable));
    // Nothing named at all: the reply's message is the viewer's too.
    core->ShowMessage(platform::kIdsCouldNotReadReply);
    EXPECT_EQ(view.captions.back(), "Velmora Viewer Plugin");
    // Once a document is known, its file name.
    core->DecideContent("application/x-velmora", "http://h/get.asp?id=song.mtd", 1);
    core->OnDownloadFailed("http://h/other.mtd");
    EXPECT_EQ(view.captions.back(), "song.mtd");
}
