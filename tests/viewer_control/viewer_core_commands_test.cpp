// The viewer core's commands without a window: when Play and Add to Cart are
// offered, Play and Save with the document fetched again into a file, and the
// core's own dealer side sending its requests and keeping the dealer's values.
#include "common/data_folders.h"
#include "common/registry_key.h"
#include "support/temp_environment.h"
#include "resources/string_ids.h"
#include "tests/viewer_control/viewer_core_fakes.h"
#include "tools/writer/container_writer.h"
#include "viewer_control/dealer_requests.h"

#include <gtest/gtest.h>

using namespace viewer;
using namespace viewer_test;

namespace {

// Where a copy first differs from the document, for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& copy, const std::vector<uint8_t>& bytes)
{
    // Walks both buffers while their bytes match and stops at the first mismatch or at the end of
    // the shorter one. For example, a 10-byte copy of a 12-byte document with an equal prefix
    // gives at = 10 and "differs at 10 of 10/12".
    size_t at = 0;
    while (at < copy.size() && at < bytes.size() && copy[at] == bytes[at])
        ++at;
    // "same" only when both ends are reached together, so a copy that is only a prefix of the
    // document still counts as a difference.
    if (at == copy.size() && at == bytes.size())
        return "same";
    return "differs at " + std::to_string(at) + " of " + std::to_string(copy.size()) + "/"
           + std::to_string(bytes.size());
}

constexpr const char* kAddress = "http://shop.example/music/song.mtd";

// Builds the container bytes the fakes deliver. `flags` goes straight into the page table, and
// only `playable` attaches score data.
std::vector<uint8_t> Document(uint16_t flags, bool playable, int pages = 2)
{
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(pages, true);
    spec.flags = flags;
    if (playable)
        spec.scoreData = std::vector<uint8_t>(37, 0x5A); // odd: the copy needs its filler byte
    return mtdwriter::WriteScoreFile(spec);
}

// The fakes are members so the pointers the core holds stay valid. `core` is declared last, so it
// is destroyed before everything it points at, and TearDown runs Teardown first.
struct CommandFixture : ::testing::Test {
    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    FakeDealer dealer;
    FakeLauncher launcher;
    std::unique_ptr<CViewerCore> core;

    void Make(std::vector<std::pair<std::string, std::string>> params = {})
    {
        // Resets the process-wide last zoom so each core starts from kZoomNone, whatever earlier
        // cases left behind.
        ProcessState().lastZoom = kZoomNone;
        core = std::make_unique<CViewerCore>(ViewerServices{&dealer, &launcher, &settings, &clock});
        // The parameter reader is local and gone once Make returns, so Initialize has to take the
        // parameters while it runs.
        ListParams reader(std::move(params));
        core->Initialize(&view, &browser, &reader);
    }
    void TearDown() override
    {
        if (core)
            core->Teardown();
    }
    // Delivery asserts that the content is classed as a document, then feeds the bytes through
    // PieceReader. Tests vary its third field (1, 13, 97, 700, 4096), and the copies must come out
    // byte-identical whatever it is. The result is 0 on a good read and negative on a cut-short
    // one.
    int32_t Deliver(const std::vector<uint8_t>& bytes, size_t piece, const char* address = kAddress)
    {
        EXPECT_EQ(core->DecideContent("application/x-velmora", address, 1), kDownloadKindDocument);
        PieceReader reader{&bytes, 0, piece};
        return core->ReadDownload(&PieceReader::Read, &reader);
    }
    // A whole download as the control sees it: the worker, then VM_DOCDONE.
    void Download(const std::vector<uint8_t>& bytes, const char* address = kAddress)
    {
        // Passes ReadDownload's result straight to OnDocumentDone, as the control does when its
        // worker finishes.
        int32_t result = Deliver(bytes, 97, address);
        core->OnDocumentDone(false, result);
    }
};

} // namespace

TEST_F(CommandFixture, PlayIsOfferedByTheTable)
{
    // How the document reached the core.
    enum Source { kOnlyShown, kSaved, kLocal, kArriving };
    struct Case {
        const char* ply; // "" for none
        Source source;
        bool playable, guitar, canTrade, found;
        bool canPlay;
    } cases[] = {
        // PLY yes on a shown, unsaved download that can be traded: a sample can be fetched.
        {"y", kOnlyShown, false, false, true, false, true},
        {"y", kOnlyShown, true, false, false, true, false},
        {"y", kArriving, true, false, true, true, false},
        {"y", kLocal, false, false, true, true, false},
        {"y", kLocal, true, false, true, true, true},
        {"n", kSaved, true, false, true, true, false},
        {"n", kLocal, true, true, true, true, false},
        {"", kSaved, false, false, false, true, false},
        {"", kSaved, false, true, false, true, true},
        {"", kSaved, true, false, false, true, true},
        {"", kSaved, true, false, false, false, false},
        {"", kOnlyShown, true, false, true, true, false},
        {"", kLocal, true, false, false, true, true},
    };
    // The row index is what SCOPED_TRACE prints, so a failure points into the table.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // Each row tears down the previous core and resets the view and the launcher's lookups, so
        // no state from the last row leaks in.
        if (core)
            core->Teardown();
        view = FakeView{};
        dealer.canTrade = c.canTrade;
        launcher.found = c.found;
        launcher.lookups.clear();
        Make(*c.ply ? std::vector<std::pair<std::string, std::string>>{{"PLY", c.ply}}
                    : std::vector<std::pair<std::string, std::string>>{});
        // Only kSaved rows set kPageTableKeep, and the guitar column sets kPageTableGuitar.
        uint16_t flags = static_cast<uint16_t>((c.source == kSaved ? kPageTableKeep : 0)
                                               | (c.guitar ? kPageTableGuitar : 0));
        auto bytes = Document(flags, c.playable);
        // A save prompt, if any comes, is answered with this path.
        view.saveAnswers = {"/music/song.mtd"};
        // kArriving skips OnDocumentDone. That is why its row, with playable, trading and found
        // all true, still expects no Play.
        if (c.source == kLocal)
            Download(bytes, "file:///home/me/song.mtd");
        else if (c.source == kArriving)
            Deliver(bytes, 97);
        else
            Download(bytes);
        // A saved path exists only for a kept document or a local one.
        EXPECT_EQ(core->Saving().SavedPath().IsSet(), c.source == kSaved || c.source == kLocal);
        EXPECT_EQ(core->CanPlay(), c.canPlay);
        // The launcher may never have been asked. When it was, its last lookup must carry the
        // guitar flag.
        if (!launcher.lookups.empty()) {
            EXPECT_EQ(launcher.lookups.back(), c.guitar);
        }
    }
}

// CRT "NO" switches Add to Cart off, while "yes" or no CRT leave it to whether the dealer trades.
TEST_F(CommandFixture, AddToCartIsOfferedWhenTheDealerTradesAndCrtAllows)
{
    struct Case {
        bool canTrade;
        const char* crt;
        bool canPurchase;
    } cases[] = {{true, "", true}, {true, "NO", false}, {true, "yes", true}, {false, "", false}};
    for (const Case& c : cases) {
        if (core)
            core->Teardown();
        dealer.canTrade = c.canTrade;
        Make(*c.crt ? std::vector<std::pair<std::string, std::string>>{{"CRT", c.crt}}
                    : std::vector<std::pair<std::string, std::string>>{});
        EXPECT_EQ(core->CanPurchase(), c.canPurchase) << c.canTrade << " " << c.crt;
    }
}

// The document is neither kept nor local and the fake dealer does not trade, so Play has to fetch
// it again into a temporary file first.
TEST_F(CommandFixture, PlayFetchesAnUnsavedDocumentIntoATemporaryAndPlaysAfterIt)
{
    Make();
    auto bytes = Document(kPageTableGuitar, true);
    Download(bytes);
    ASSERT_FALSE(core->Saving().SavedPath().IsSet());

    // Without trading the document's own address is fetched again.
    EXPECT_FALSE(core->Play());
    // The refetch goes through the browser to the document's own address, in document mode.
    ASSERT_EQ(browser.downloads.size(), 1u);
    EXPECT_EQ(browser.downloads[0], (std::pair<std::string, int32_t>{kAddress, kDownloadModeDocument}));
    EXPECT_TRUE(core->Saving().FileOpen());
    // The temporary path is read now because the fake view keys its written files by path.
    const std::string temporary = core->Saving().Path().Value();
    EXPECT_EQ(core->Requests().Kind(), kRequestSampleForPlaying);

    // The second download is copied whole, not read again into the reader.
    ASSERT_EQ(Deliver(bytes, 13), 0);
    EXPECT_EQ(FirstDifference(view.files[temporary], bytes), "same");
    // The page count stays 2: the second download went into the file, not into the reader.
    EXPECT_EQ(core->Reader().PageCount(), 2);
    core->OnDocumentDone(false, 0);
    // Once done, the temporary becomes the saved path, the piece plays once, and the request and
    // the file are closed.
    EXPECT_EQ(core->Saving().SavedPath().Value(), temporary);
    EXPECT_EQ(view.plays, 1);
    EXPECT_EQ(core->Requests().Kind(), kRequestNone);
    EXPECT_FALSE(core->Saving().FileOpen());

    // VM_PLAY: now the saved file is handed over, with the guitar flag.
    EXPECT_TRUE(core->Play());
    // The guitar page-table flag adds " guitar" to the handed-over path.
    EXPECT_EQ(launcher.handOffs, std::vector<std::string>{temporary + " guitar"});
    EXPECT_EQ(launcher.resets, 2);
}

// With trading and PLY on, Play asks the dealer for its "sample" page instead of downloading
// through the browser.
TEST_F(CommandFixture, PlayOfATradableSampleAsksTheDealer)
{
    Make({{"PLY", "y"}});
    dealer.canTrade = true;
    Download(Document(0, false));
    EXPECT_FALSE(core->Play());
    ASSERT_EQ(dealer.requests.size(), 1u);
    EXPECT_EQ(dealer.requests[0].page, "sample");
    EXPECT_EQ(dealer.requests[0].kind, kRequestSampleForPlaying);
    EXPECT_TRUE(browser.downloads.empty());

    // A request that does not start leaves no temporary file behind.
    dealer.startResult = false;
    // The save file is closed first, so the second Play starts without one.
    core->CloseSaveFile();
    EXPECT_FALSE(core->Play());
    EXPECT_FALSE(core->Saving().FileOpen());
    EXPECT_FALSE(core->Saving().Path().IsSet());
    EXPECT_EQ(core->Requests().Kind(), kRequestNone);
    // The removal count covers the whole test, not only the failed second Play.
    EXPECT_EQ(view.removed.size(), 2u);
}

TEST_F(CommandFixture, PlayWithoutPlayableDataAsksOrRefuses)
{
    Make();
    Download(Document(0, false), "file:///home/me/song.mtd");
    view.yes = false;
    EXPECT_TRUE(core->Play());
    EXPECT_EQ(view.questions, std::vector<unsigned>{platform::kIdsLacksPlayData});
    EXPECT_TRUE(launcher.handOffs.empty());

    view.yes = true;
    EXPECT_TRUE(core->Play());
    EXPECT_EQ(launcher.handOffs, std::vector<std::string>{"/home/me/song.mtd"});

    // With no program found, the user gets a message and the hand-off count stays at 1.
    launcher.found = false;
    EXPECT_TRUE(core->Play());
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsNoPlayableSample});
    EXPECT_EQ(launcher.handOffs.size(), 1u);
}

TEST_F(CommandFixture, PlayWithoutATemporaryFileSaysSo)
{
    Make();
    Download(Document(0, true));
    // The fake's temporary-file creation fails. The failure is shown as a file error, no file name
    // is set, and no download starts.
    view.tempError = 28;
    EXPECT_FALSE(core->Play());
    EXPECT_EQ(view.fileErrors, std::vector<unsigned>{platform::kIdsNoTempFile});
    EXPECT_FALSE(core->FileName().IsSet());
    EXPECT_TRUE(browser.downloads.empty());
}

TEST_F(CommandFixture, AGarbledRefetchIsNeitherPlayedNorKept)
{
    Make();
    auto bytes = Document(0, true);
    Download(bytes);
    core->Play();
    const std::string temporary = core->Saving().Path().Value();
    // Half the bytes make ReadDownload fail. OnDocumentDone then reports garbled data, plays
    // nothing, keeps no path, removes the temporary and sends the dealer a bad-result event.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    int32_t result = Deliver(cut, 50);
    EXPECT_LT(result, 0);
    core->OnDocumentDone(false, result);
    EXPECT_EQ(view.fileErrors, std::vector<unsigned>{platform::kIdsFileGarbled});
    EXPECT_EQ(view.plays, 0);
    EXPECT_FALSE(core->Saving().SavedPath().IsSet());
    EXPECT_EQ(view.files.count(temporary), 0u);
    EXPECT_TRUE(dealer.events & kEventBadResult);
}

TEST_F(CommandFixture, TheCopyKeepsTheContainerOfEitherByteOrder)
{
    // Both container byte orders must be copied exactly.
    for (mtdwriter::ByteOrder order : {mtdwriter::ByteOrder::kRiff, mtdwriter::ByteOrder::kRifx}) {
        if (core)
            core->Teardown();
        view = FakeView{};
        Make();
        mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(3, true);
        spec.order = order;
        // Five bytes of score data and the three-character "odd" comment give chunks of odd
        // length, so the copy has to keep each filler byte.
        spec.scoreData = std::vector<uint8_t>(5, 1);
        spec.info.push_back({"ICMT", "odd"});
        auto bytes = mtdwriter::WriteScoreFile(spec);
        Download(bytes);
        core->Play();
        // A piece size of 1 delivers the container one byte at a time.
        ASSERT_EQ(Deliver(bytes, 1), 0);
        EXPECT_EQ(FirstDifference(view.files[core->Saving().Path().Value()], bytes), "same");
        EXPECT_TRUE(core->Progress().Playable());
    }
}

TEST_F(CommandFixture, SaveWritesTheChosenFileOrCopiesTheSavedOne)
{
    Make();
    auto bytes = Document(0, true);
    Download(bytes);

    // Not saved yet: the chosen file is created and the document fetched into it.
    view.saveAnswers = {"/music/Mine.mtd"};
    // Not saved yet, so Save asks for a name, creates that file and starts the browser fetch into
    // it.
    core->Save();
    ASSERT_TRUE(core->Saving().FileOpen());
    EXPECT_EQ(browser.downloads.size(), 1u);
    core->Save(); // a save is running: nothing
    // One sample question in all shows that the second Save did not ask again.
    EXPECT_EQ(view.askedSample.size(), 1u);
    ASSERT_EQ(Deliver(bytes, 4096), 0);
    core->OnDocumentDone(false, 0);
    EXPECT_EQ(FirstDifference(view.files["/music/Mine.mtd"], bytes), "same");
    EXPECT_EQ(core->Saving().SavedPath().Value(), "/music/Mine.mtd");
    EXPECT_EQ(view.plays, 0);
    // The first save is logged as every later one is.
    ASSERT_EQ(view.logLines.size(), 1u);
    // The timestamp comes from FakeClock, so the whole line is fixed.
    EXPECT_EQ(view.logLines[0], "Fre\t2023-11-14T22:13:20Z\t\"/music/Mine.mtd\"");

    // Saved: the same path does nothing, another gets a copy and a log line.
    view.saveAnswers = {"/music/Mine.mtd", "/backup/Mine.mtd"};
    // Choosing the saved path again moves nothing and logs nothing.
    core->Save();
    EXPECT_TRUE(view.moves.empty());
    EXPECT_EQ(view.logLines.size(), 1u);
    core->Save();
    EXPECT_EQ(view.moves, std::vector<std::string>{"/music/Mine.mtd>/backup/Mine.mtd"});
    // After the copy to the second path, the first file is still there.
    EXPECT_EQ(view.files.count("/music/Mine.mtd"), 1u); // copied, not moved
    ASSERT_EQ(view.logLines.size(), 2u);
    EXPECT_EQ(view.logLines[1], "Fre\t2023-11-14T22:13:20Z\t\"/backup/Mine.mtd\"");
}

TEST_F(CommandFixture, ASaveThatCannotBeWrittenEndsWhenTheUserDeclines)
{
    Make();
    Download(Document(0, true));
    // File creation fails and the only prepared answer is used up, so the save ends with no file,
    // no path and no download, and the dealer gets a save-error event.
    view.createError = 13;
    view.saveAnswers = {"/readonly/Mine.mtd"};
    core->Save();
    EXPECT_FALSE(core->Saving().FileOpen());
    EXPECT_FALSE(core->Saving().Path().IsSet());
    EXPECT_TRUE(browser.downloads.empty());
    EXPECT_TRUE(dealer.events & kEventSaveError);
}

TEST_F(CommandFixture, ProtectedModeFetchesFirstAndAsksForTheNameAtTheEnd)
{
    Make();
    auto bytes = Document(0, true);
    Download(bytes);
    view.protectedMode = true;
    // In protected mode Save asks nothing up front: it fetches into a temporary file and asks for
    // the name at OnDocumentDone, then moves the file there.
    core->Save();
    EXPECT_TRUE(view.askedSample.empty());
    EXPECT_EQ(core->Saving().State(), kSaveKeeping);
    const std::string temporary = core->FileName().Value();
    ASSERT_EQ(Deliver(bytes, 700), 0);
    view.saveAnswers = {"/music/Kept.mtd"};
    core->OnDocumentDone(false, 0);
    EXPECT_EQ(view.moves, std::vector<std::string>{temporary + ">/music/Kept.mtd"});
    EXPECT_EQ(FirstDifference(view.files["/music/Kept.mtd"], bytes), "same");
    EXPECT_EQ(view.logLines.size(), 1u);
    EXPECT_EQ(core->Saving().State(), kSaveDone);
}

// ---------------------------------------------------------------- the core's own dealer side

namespace {

// Passing no dealer service makes the core build its own from DLR and POP. Settings and dealer
// process state are reset on entry and exit, so each case starts clean.
struct OwnDealerFixture : ::testing::Test {
    OwnDealerFixture()
    {
        common::ReleaseSettingsIniPath();
        ResetDealerProcess();
        view.strings[platform::kIdsDefaultAgent] = "VL";
        view.strings[platform::kIdsFindingDealer] = "Finding Velmora dealer: ";
    }
    ~OwnDealerFixture() override
    {
        if (core)
            core->Teardown();
        ResetDealerProcess();
        common::ReleaseSettingsIniPath();
    }
    void Make(std::vector<std::pair<std::string, std::string>> params)
    {
        ProcessState().lastZoom = kZoomNone;
        core = std::make_unique<CViewerCore>(ViewerServices{nullptr, &launcher, &settings, &clock});
        ListParams reader(std::move(params));
        core->Initialize(&view, &browser, &reader);
    }
    // Reads a value from the store under the dealer's name. The sentinel texts make a missing key
    // or value readable in a failure message.
    static std::string Stored(const char* name)
    {
        common::CRegistryKey key;
        if (!key.Open(common::kRegistryStore, "velmora"))
            return "(no key)";
        return key.QueryString(name).value_or("(none)");
    }

    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    FakeLauncher launcher;
    std::unique_ptr<CViewerCore> core;
};

} // namespace

TEST_F(OwnDealerFixture, TheCoreSendsItsRequestsAndKeepsTheDealersValues)
{
    Make({{"DLR", "velmora"}, {"POP", "shop.example"}, {"PPN", "P-1"}, {"PLY", "y"}});
    ASSERT_NE(core->OwnDealer(), nullptr);
    EXPECT_TRUE(core->CanPurchase());
    // The POP value is stored as the dealer's URL when the core is made.
    EXPECT_EQ(Stored("URL"), "shop.example");

    // Play on a shown sample asks the dealer's server for it, with the report.
    core->DecideContent("application/x-velmora", "https://shop.example/a.mtd", 1);
    auto bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(1, true));
    PieceReader reader{&bytes, 0, 64};
    ASSERT_EQ(core->ReadDownload(&PieceReader::Read, &reader), 0);
    core->OnDocumentDone(false, 0);
    EXPECT_TRUE(core->CanPlay());
    EXPECT_FALSE(core->Play());
    ASSERT_EQ(browser.downloads.size(), 1u);
    const auto& [address, mode] = browser.downloads[0];
    // No reply has come yet, so the session values are still 0. The report carries the dealer, the
    // PPN value, HLP=2 and the PLY value.
    EXPECT_TRUE(address.starts_with("https://shop.example/commerce/sample.asp?mscssid=0&SES=0&DLR=velmora&PPN=P-1&"))
        << address;
    // The report says whether the desktop program is there, and which events happened.
    EXPECT_NE(address.find("&HLP=2&"), std::string::npos) << address;
    EXPECT_NE(address.find("&PLY=y&"), std::string::npos) << address;
    EXPECT_EQ(mode, kDownloadModeReply);
    EXPECT_EQ(core->Requests().Kind(), kRequestSampleForPlaying);

    // Its key=value reply reaches the report values and the dealer's key.
    EXPECT_TRUE(core->ParseReply("SES=abc\r\nMIN=30\nCID=C-7\n"));
    EXPECT_EQ(Stored("SES"), "abc");
    EXPECT_EQ(Stored("CID"), "C-7");
    common::CRegistryKey key;
    ASSERT_TRUE(key.Open(common::kRegistryStore, "velmora"));
    uint32_t minutes = 0;
    EXPECT_TRUE(key.QueryDword("MIN", minutes));
    // MIN=30 in the reply is stored as 1800, sixty times its value.
    EXPECT_EQ(minutes, 1800u);
    // For a fetch into a file the reply ends it: the save file is closed.
    EXPECT_FALSE(core->Saving().FileOpen());
    EXPECT_EQ(core->Requests().Kind(), kRequestNone);
    // An HTML page is not taken as a key=value reply, even though it contains SES=.
    EXPECT_FALSE(core->ParseReply("<html><body>SES=x</body></html>"));
}

TEST_F(OwnDealerFixture, ARepliesNavigationClearsTheFontCheckAndGoesThere)
{
    Make({{"DLR", "velmora"}, {"POP", "shop.example"}, {"PPN", "P-1"}});
    // TOP clears the font check, and GET makes its address the pending request and updates the
    // document info once.
    EXPECT_TRUE(core->ParseReply("TOP=https://shop.example/cart\n"));
    EXPECT_FALSE(core->Fonts().ToCheck());
    EXPECT_TRUE(core->ParseReply("GET=https://shop.example/next.mtd\n"));
    EXPECT_EQ(core->Requests().Pending().Value(), "https://shop.example/next.mtd");
    EXPECT_EQ(view.documentInfo, 1);
}

// With no DLR there is no dealer, so Add to Cart sends nothing and tells the user the dealer is
// missing.
TEST_F(OwnDealerFixture, WithoutADealerNoRequestIsSentAndTheUserIsTold)
{
    Make({});
    EXPECT_FALSE(core->CanPurchase());
    core->AddToCart();
    EXPECT_TRUE(browser.downloads.empty());
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsDealerMissing});
}
