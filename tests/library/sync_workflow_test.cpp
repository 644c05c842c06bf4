// The sync against the fake delivery service: files, names, library records,
// the last-check time, confirmations and rows, and every way a piece fails.
#include "library/sync_workflow.h"

#include "library/account_manager.h"
#include "library/delivered_piece.h"
#include "library/download_file_name.h"
#include "library/saved_sign_in.h"
#include "library_scores.h"
#include "platform/advisory_lock.h"
#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"
#include "support/fake_service_transport.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using library::AccountManager;
using library::AccountNotices;
using library::AccountPrompts;
using library::AccountPump;
using platform::AdvisoryLock;
using library::BuildFetchSet;
using library::CFetchSet;
using library::CFileInfoList;
using library::ClearAllSyncSelections;
using library::GetDownloadTargetPath;
using library::MusicManagerModel;
using library::OnSync;
using library::ReadDealerTsf;
using library::RestoreDefaultSyncSelections;
using library::SetRenameHookForTesting;
using library::SongEntry;
using library::SongEntryList;
using library::StoreDownloadedFile;
using library::StoredPiece;
using library::SyncSummary;
using library::ToggleIncludeAllTranspositions;
using library::TranspositionEntry;
using library::TranspositionSet;
using library::kFetchCannotReplace;
using library::kFetchInvalidData;
using library::kFetchNotYet;
using library::kFetchStored;
using library::kImageChecked;
using library::kImageFailed;
using library::kImageSynced;
using library::kImageUnchecked;
using library::kStatusSyncAborted;
using library::kStatusSyncDone;
using library::kStatusSyncFailed;
using library::kSyncStateFailed;
using library::kSyncStateSynced;
using library::kTextBadProductNumber;
using library::kTextWaitingForFolder;

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::ScriptedPrompt;
using testing_support::TempEnvironment;
using testing_support::Reply;
using testing_support::Body;

namespace fs = std::filesystem;

namespace {

// A scripted reply that accepts a confirmation; each delivered piece consumes one delivery reply
// and then one of these.
FakeReply ConfirmReply()
{
    return Body(Reply("<msg>confirm</msg>"));
}

// A refusal carrying a numeric code and a reason text, which the prompts and status texts below
// show back.
FakeReply FailReply(int code, const std::string& reason)
{
    return Body(Reply("<msg>fail</msg><code>" + std::to_string(code) + "</code><reason>" + reason + "</reason>"));
}

// Serialises the spec once so the same bytes can be served as a reply body and compared with a
// stored file.
std::string ScoreBytes(const mtdwriter::ScoreSpec& spec)
{
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// A purchased piece: its title makes its file name.
mtdwriter::ScoreSpec Piece(const std::string& productNumber, const std::string& title, const std::string& type = "vl")
{
    // Starts from the purchased tags for the number, then replaces the Ippt tag's text with the
    // given type; the "gt" type is what makes the whole-sync test expect a .fsx file name.
    library_test::InfoTags tags = library_test::Purchased(productNumber);
    for (auto& [tag, text] : tags)
        if (tag == "Ippt")
            text = type;
    // The title goes in as INAM, and the sync builds the file name from it.
    tags.push_back({"INAM", title});
    return library_test::WithInfo(library_test::ExampleSpec(2), tags, true);
}

FakeReply FileReply(const mtdwriter::ScoreSpec& spec)
{
    return Body(ScoreBytes(spec));
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the pumps and can stand for Esc after a number of them, or run
// what a test asks at each.
class CountingPump : public AccountPump {
public:
    AccountManager* manager = nullptr;
    // With -1 the abort never fires, because pumps counts up from 0.
    int escAfter = -1;
    int pumps = 0;
    std::function<void()> onPump;
    // Counts first, so escAfter = 1 sets the abort on the very first pump; onPump runs after the
    // count, and tests compare against the new value.
    void PumpMessages() override
    {
        ++pumps;
        // The abort goes to whichever manager UseManager installed last, so a replaced manager is
        // never the one aborted.
        if (manager && pumps == escAfter)
            manager->SetAbort(true);
        if (onPump)
            onPump();
    }
};

// Records every status text and every changed row in order, so tests can check the first and last
// texts and the number of rows changed.
class RowNotices : public AccountNotices {
public:
    std::vector<std::string> statusTexts;
    std::vector<int> rowsChanged;
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SyncRowChanged(int row) override { rowsChanged.push_back(row); }
};

class SyncWorkflowTest : public testing_support::FakeHttpsServiceTest {
protected:
    void SetUp() override
    {
        FakeHttpsServiceTest::SetUp();
        folder_ = environment_.Root() / "music";
        fs::create_directories(folder_);
        // No prompts object is given here; tests that need the folder-wait dialog install a
        // manager with their own prompts.
        UseManager(std::make_unique<AccountManager>(nullptr, &notices_, &pump_));
    }

    void UseManager(std::unique_ptr<AccountManager> manager)
    {
        manager_ = std::move(manager);
        // The pump has to point at the new manager before any sync runs, or escAfter would have
        // nothing to abort.
        pump_.manager = manager_.get();
        manager_->SetTransport(testing_support::FakeServiceTransport(caFile_));
        manager_->SetDealer(server_->HostAndPort());
        manager_->SetCustomerId("C100");
        manager_->SetSaveFolder(folder_);
        // A complete sync stores this last-check time for the customer and dealer, and
        // ReadDealerTsf reads it back afterwards.
        manager_->SetLastCheckTime("T-LIST");
    }

    // Account songs, one chain each, every one marked for download.
    void AddSongs(const std::vector<std::string>& productNumbers, const std::string& order = "O")
    {
        // Order and serial numbers follow the list position. Example: AB0000001 given third gets
        // O2 and S2, which its confirmation carries as O2-S2.
        int i = 0;
        for (const std::string& number : productNumbers) {
            auto song = std::make_unique<SongEntry>();
            song->productNumber = number;
            song->orderId = order + std::to_string(i);
            song->serialNumber = "S" + std::to_string(i++);
            song->size = 5000;
            song->title = "Title " + number;
            manager_->Model().Songs().Insert(std::move(song));
        }
        // The sync states have to be updated before FillSyncList, which builds the rows the sync
        // reads.
        manager_->Model().UpdateSyncStates(false);
        manager_->Model().FillSyncList(false);
    }

    // The song AB0000001 with its own key and the transposition AB0000001A,
    // neither marked, in the Sync rows.
    void AddSongInTwoKeys()
    {
        // No order or serial data beyond O0/S0 is given, and no size, since only the marks and
        // rows are used.
        auto song = std::make_unique<SongEntry>();
        song->productNumber = "AB0000001";
        song->orderId = "O0";
        song->serialNumber = "S0";
        manager_->Model().Songs().Insert(std::move(song));
        for (const char* number : {"AB0000001", "AB0000001A"}) {
            auto entry = std::make_unique<TranspositionEntry>();
            entry->productNumber = number;
            // Both entries are added to one set under the same base, since they share it.
            manager_->Model().TranspositionSets().Add(entry);
        }
        // The set goes to the song only after both entries are filed, so the song sees both keys.
        manager_->Model().Songs().AttachTranspositions(manager_->Model().TranspositionSets().At(0));
        manager_->Model().FillSyncList(false);
    }

    // Looks only at chain heads, so only numbers that head a chain can be found.
    const SongEntry& Song(const std::string& productNumber)
    {
        SongEntryList& songs = manager_->Model().Songs();
        for (int i = 0; i < songs.Count(); ++i)
            if (songs.Chain(i)->productNumber == productNumber)
                return *songs.Chain(i);
        // On a miss the test is failed, but a reference still has to be returned, so chain 0
        // stands in; this needs at least one chain.
        ADD_FAILURE() << "no song " << productNumber;
        return *songs.Chain(0);
    }

    // The files of the save folder, by name.
    std::set<std::string> Files() const
    {
        // Lists only the folder's own entries, including directories and symlinks, without
        // descending into subfolders.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Keeps only the requests the server received for one message kind, in the order they arrived.
    std::vector<testing_support::FakeRequest> Requests(const std::string& msg) const
    {
        std::vector<testing_support::FakeRequest> found;
        for (const auto& request : server_->Requests())
            if (request.msg == msg)
                found.push_back(request);
        return found;
    }

    static bool Has(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }

    fs::path folder_;
    RowNotices notices_;
    CountingPump pump_;
    std::unique_ptr<AccountManager> manager_;
};

TEST_F(SyncWorkflowTest, AWholeSyncStoresNamesRecordsAndConfirmsEveryPiece)
{
    // Delivered in product-number order, whatever the list's order.
    AddSongs({"AB0000002", "GT0000003", "AB0000001"});
    // The replies are scripted in product-number order because that is the order the pieces are
    // requested in, whatever order the songs were added.
    server_->Script(FileReply(Piece("AB0000001", "First Song")));
    server_->Script(ConfirmReply());
    server_->Script(FileReply(Piece("AB0000002", "\x93\xc9t\xe9\x94 Blues")));
    server_->Script(ConfirmReply());
    server_->Script(FileReply(Piece("GT0000003", "Lesson Three", "gt")));
    server_->Script(ConfirmReply());

    // The whole run happens inside OnSync: deliver, store, record and confirm for each piece, then
    // the last-check time and the final status.
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_TRUE(summary.ran);
    EXPECT_FALSE(summary.aborted);
    EXPECT_FALSE(summary.transportFailed);
    ASSERT_EQ(summary.items.size(), 3u);
    EXPECT_EQ(summary.items[0].productNumber, "AB0000001");
    EXPECT_EQ(summary.items[2].productNumber, "GT0000003");

    // Typographic quotes split words; letters beyond ASCII keep their case.
    EXPECT_EQ(Files(), (std::set<std::string>{"FirstSong.mtd", "\xc3\x89t\xc3\xa9" "Blues.mtd", "LessonThree.fsx"}));
    // One delivery request per piece, each naming the product and the customer.
    const auto delivers = Requests("reqDeliver");
    ASSERT_EQ(delivers.size(), 3u);
    EXPECT_TRUE(Has(delivers[0].body, "<ppn>AB0000001</ppn>"));
    EXPECT_TRUE(Has(delivers[0].body, "<cid>C100</cid>"));
    // Each confirmation reports a new copy, since nothing stood at any target name.
    const auto confirms = Requests("reqConfirm");
    ASSERT_EQ(confirms.size(), 3u);
    for (const auto& confirm : confirms) {
        EXPECT_TRUE(Has(confirm.body, "<result>confirm</result>")) << confirm.body;
        EXPECT_TRUE(Has(confirm.body, "<copy>new</copy>")) << confirm.body;
        EXPECT_FALSE(Has(confirm.body, "<fail>")) << confirm.body;
    }
    // The first confirmation is for AB0000001, the third song added, hence O2-S2.
    EXPECT_TRUE(Has(confirms[0].body, "<rpt>O2-S2</rpt>"));

    CFileInfoList& library = manager_->Model().Library();
    ASSERT_EQ(library.Count(), 3);
    EXPECT_TRUE(library.IsModified());
    // Returns the record index, or a negative value when no record matches.
    const int record = library.FindForProduct("AB0000001", "C100");
    ASSERT_GE(record, 0);
    EXPECT_EQ(library.At(record)->Path, (folder_ / "FirstSong.mtd").string());

    const SongEntry& song = Song("AB0000001");
    EXPECT_EQ(library::song_entry::GetSyncState(song), kSyncStateSynced);
    EXPECT_EQ(library::song_entry::GetStatusText(song), "Synced");
    EXPECT_FALSE(library::song_entry::AnyMarked(song));
    EXPECT_EQ(song.transpositions->LibraryPath(0), (folder_ / "FirstSong.mtd").string());
    // FindSyncRow takes the song's chain index; AB0000001 was inserted third, so it is chain 2.
    EXPECT_EQ(manager_->Model().SyncRowLibraryPath(manager_->Model().FindSyncRow(2)),
              (folder_ / "FirstSong.mtd").string());
    EXPECT_FALSE(manager_->Model().AnySyncMarked());
    // Image column 8 of the row for chain 0 (AB0000002) shows the synced image.
    EXPECT_EQ(manager_->Model().SyncRows()[static_cast<std::size_t>(manager_->Model().FindSyncRow(0))].Image(8),
              kImageSynced);
    // One row-change notice for each piece stored.
    EXPECT_EQ(notices_.rowsChanged.size(), 3u);

    // value_or("-") turns an unsaved time into "-", so a missing save fails with a readable value.
    EXPECT_EQ(ReadDealerTsf("C100", server_->HostAndPort()).value_or("-"), "T-LIST");
    EXPECT_EQ(notices_.statusTexts.front(), "Downloading music. 3 files to go");
    EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncDone);
    // At least one pump per piece lets the UI run between pieces.
    EXPECT_GE(pump_.pumps, 3);
}

TEST_F(SyncWorkflowTest, NothingMarkedRunsNothing)
{
    AddSongs({"AB0000001"});
    manager_->Model().ClearSyncSelections();
    // The prompt must appear with exactly this text and is answered OK; nothing may reach the
    // server.
    ScriptedPrompt prompt;
    prompt.Expect("Nothing to do!", common::kIdOk);
    EXPECT_FALSE(OnSync(*manager_).ran);
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(SyncWorkflowTest, FetchSetsAreOrderedAndKeepOneItemPerPurchase)
{
    // CC is inserted first, so it is chain 0 and AB is chain 1.
    SongEntryList songs;
    for (const char* number : {"CC0000001", "AB0000001"}) {
        auto song = std::make_unique<SongEntry>();
        song->productNumber = number;
        song->orderId = "O";
        song->serialNumber = "S";
        song->size = 1000;
        songs.Insert(std::move(song));
    }
    // Two marked transpositions that are one purchase: one item, both counted.
    auto set = std::make_shared<TranspositionSet>("AB0000001");
    // Both entries carry the same number, so they stand for a single purchase.
    for (int i = 0; i < 2; ++i) {
        auto entry = std::make_unique<TranspositionEntry>();
        entry->productNumber = "AB0000001";
        entry->mark = true;
        set->Append(std::move(entry));
    }
    // The AB song itself is not marked; only its set's entries are, while CC is marked on the
    // song.
    songs.Chain(1)->transpositions = set;
    songs.Chain(0)->mark = true;
    CFetchSet items;
    std::uint64_t total = 0;
    // Two items, one per purchase: the two marked AB entries collapse into one.
    EXPECT_EQ(BuildFetchSet(songs, items, &total), 2);
    EXPECT_EQ(total, 3u * 2024u);
    // The fetch set is ordered by product number, so AB comes first, remembering its song's chain
    // index 1.
    EXPECT_EQ(items.begin()->productNumber, "AB0000001");
    EXPECT_EQ(items.begin()->songIndex, 1);
}

TEST_F(SyncWorkflowTest, InvalidDeliveriesAreDeletedAndReported)
{
    // The score has only a title and no product number, so its data counts as invalid.
    mtdwriter::ScoreSpec noNumber = library_test::WithInfo(library_test::ExampleSpec(1), {{"INAM", "Anon"}}, true);
    std::string riff = ScoreBytes(Piece("AB0000002", "x"));
    std::string notRiff = riff;
    // Overwriting the first four bytes leaves a body the client does not recognise as a file
    // reply.
    notRiff.replace(0, 4, "JUNK");
    AddSongs({"AB0000001", "AB0000002", "AB0000003"});
    // The first piece is delivered and then confirmed as a failure.
    server_->Script(FileReply(noNumber));
    server_->Script(ConfirmReply());
    // The second delivery's reply ends the run, so its scripted confirmation is never used and the
    // third song is never requested.
    server_->Script(Body(notRiff));
    server_->Script(ConfirmReply());

    ScriptedPrompt prompt;
    prompt.Expect("Invalid response from server", common::kIdOk);
    // The reply of neither kind raises this prompt, answered OK.
    const SyncSummary summary = OnSync(*manager_);
    // A reply of neither kind ends the run as a transport failure.
    EXPECT_TRUE(summary.transportFailed);
    ASSERT_EQ(summary.items.size(), 2u);
    EXPECT_EQ(summary.items[0].status, kFetchInvalidData);
    // The first song reads Failed with its own status text.
    EXPECT_EQ(library::song_entry::GetSyncState(Song("AB0000001")), kSyncStateFailed);
    EXPECT_EQ(library::song_entry::GetStatusText(Song("AB0000001")), "File data invalid");
    EXPECT_TRUE(Files().empty());
    // Only the first piece is confirmed, with a fail result, code 11 and where the failure
    // happened.
    const auto confirms = Requests("reqConfirm");
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_TRUE(Has(confirms[0].body, "<result>fail</result>"));
    EXPECT_TRUE(Has(confirms[0].body, "<copy>updt</copy>"));
    EXPECT_TRUE(Has(confirms[0].body, "<code>11</code>"));
    EXPECT_TRUE(Has(confirms[0].body, "<reason>Invalid MTD data</reason>"));
    EXPECT_TRUE(Has(confirms[0].body, "<in>Deliver</in>"));
    EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncFailed);
    // A failed run does not save the last-check time.
    EXPECT_FALSE(ReadDealerTsf("C100", server_->HostAndPort()));
}

TEST_F(SyncWorkflowTest, ShortFilesAreInvalidData)
{
    AddSongs({"AB0000001"});
    // The body starts with RIFF but holds only 255 bytes, too little to be a score, so it is
    // rejected and nothing is left in the folder.
    server_->Script(Body(std::string("RIFF\xf7\x00\x00\x00", 8) + std::string(247, 'x')));
    server_->Script(ConfirmReply());
    const SyncSummary summary = OnSync(*manager_);
    ASSERT_EQ(summary.items.size(), 1u);
    EXPECT_EQ(summary.items[0].status, kFetchInvalidData);
    EXPECT_TRUE(Files().empty());
}

// What stands at the piece's name decides: only a score of the same piece is
// replaced; anything else keeps its place and the piece takes a distinct name.
TEST_F(SyncWorkflowTest, TargetsThatExist)
{
    // Each case builds what stands at the target, then gives the expected folder listing, the copy
    // kind in the confirmation, and the fetch status.
    struct Case {
        const char* name;
        std::function<void(const fs::path& target)> prepare;
        std::set<std::string> files;
        const char* copy;
        std::int32_t status;
    };
    // The fallback name is the title-based name plus an underscore and the product number.
    const fs::path distinct = "FirstSong_AB0000001.mtd";
    const Case cases[] = {
        {"read-only copy of the same piece",
         [](const fs::path& t) {
             library_test::WriteScore(t, Piece("AB0000001", "Old Version"));
             // Read-only, yet the sync still replaces it, because it holds the same piece.
             fs::permissions(t, fs::perms::owner_read);
         },
         {"FirstSong.mtd"}, "<copy>updt</copy>", kFetchStored},
        {"another piece",
         [](const fs::path& t) { library_test::WriteScore(t, Piece("ZZ0000009", "First Song")); },
         {"FirstSong.mtd", distinct.string()}, "<copy>new</copy>", kFetchStored},
        {"a folder", [](const fs::path& t) { fs::create_directories(t / "inside"); },
         {"FirstSong.mtd", distinct.string()}, "<copy>new</copy>", kFetchStored},
        {"a damaged file", [](const fs::path& t) { std::ofstream(t) << "precious notes"; },
         {"FirstSong.mtd", distinct.string()}, "<copy>new</copy>", kFetchStored},
        {"a link to a score of the same piece",
         [this](const fs::path& t) {
             library_test::WriteScore(environment_.Root() / "elsewhere.mtd", Piece("AB0000001", "x"));
             fs::create_symlink(environment_.Root() / "elsewhere.mtd", t);
         },
         {"FirstSong.mtd", distinct.string()}, "<copy>new</copy>", kFetchStored},
        {"the distinct name taken too",
         [this, distinct](const fs::path& t) {
             // Both the plain name and the fallback name are taken by other pieces, so the piece
             // cannot be stored anywhere.
             library_test::WriteScore(t, Piece("ZZ0000009", "x"));
             library_test::WriteScore(folder_ / distinct, Piece("ZZ0000008", "y"));
         },
         {"FirstSong.mtd", distinct.string()}, "<copy>updt</copy>", kFetchCannotReplace},
    };
    // SCOPED_TRACE tags every failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied first; TearDown and SetUp then give each case a fresh server
        // script, request log and manager.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        TearDown();
        SetUp();
        AddSongs({"AB0000001"});
        c.prepare(folder_ / "FirstSong.mtd");
        // symlink_status does not follow links, so only real regular files are snapshotted and a
        // link is never read through.
        std::map<std::string, std::string> before;
        for (const std::string& name : Files())
            if (fs::is_regular_file(fs::symlink_status(folder_ / name)))
                before[name] = Read(folder_ / name);
        server_->Script(FileReply(Piece("AB0000001", "First Song")));
        server_->Script(ConfirmReply());

        const SyncSummary summary = OnSync(*manager_);
        ASSERT_EQ(summary.items.size(), 1u);
        EXPECT_EQ(summary.items[0].status, c.status);
        EXPECT_EQ(Files(), c.files);
        const auto confirms = Requests("reqConfirm");
        ASSERT_EQ(confirms.size(), 1u);
        EXPECT_TRUE(Has(confirms[0].body, c.copy)) << confirms[0].body;
        // Only a stored piece confirmed as an update replaced the file at the plain name; every
        // other file must still hold its old bytes.
        const bool replaced = c.status == kFetchStored && std::string(c.copy) == "<copy>updt</copy>";
        for (const auto& [name, bytes] : before)
            if (!(replaced && name == "FirstSong.mtd")) {
                EXPECT_EQ(Read(folder_ / name), bytes) << name << " was changed";
            }
        // The summary gives the path actually used, which the library record must match.
        if (c.status == kFetchStored) {
            const fs::path stored = summary.storedPaths[0];
            EXPECT_EQ(Read(stored), ScoreBytes(Piece("AB0000001", "First Song")));
            EXPECT_EQ(manager_->Model().Library().At(0)->Path, stored.string());
        } else {
            // The refusal is confirmed with code 11 and the reason Target Exists, the status text
            // names the fallback path, and no record is made.
            EXPECT_TRUE(Has(confirms[0].body, "<reason>Target Exists</reason>"));
            EXPECT_TRUE(Has(confirms[0].body, "<code>11</code>"));
            EXPECT_EQ(library::song_entry::GetStatusText(Song("AB0000001")),
                      "Target file can't be overwritten: " + (folder_ / distinct).string());
            EXPECT_EQ(manager_->Model().Library().Count(), 0);
        }
    }
}

TEST_F(SyncWorkflowTest, APieceThatCannotBeMovedStaysAndIsReportedAsAFailure)
{
    // Every rename fails with EIO, so the piece cannot leave its scratch name.
    SetRenameHookForTesting([](const char*, const char*, bool) {
        errno = EIO;
        return -1;
    });
    AddSongs({"AB0000001"});
    server_->Script(FileReply(Piece("AB0000001", "First Song")));
    server_->Script(ConfirmReply());
    const SyncSummary summary = OnSync(*manager_);
    // The hook is removed straight after the run so later tests rename normally.
    SetRenameHookForTesting(nullptr);

    ASSERT_EQ(summary.items.size(), 1u);
    EXPECT_NE(summary.items[0].status, kFetchStored);
    // The piece stays under its scratch name, since its move to the final name failed.
    EXPECT_EQ(Files(), std::set<std::string>{"~AB0000001.mtd"});
    const SongEntry& song = Song("AB0000001");
    EXPECT_EQ(library::song_entry::GetSyncState(song), kSyncStateFailed);
    EXPECT_EQ(library::song_entry::GetStatusText(song), "Couldn't rename target file as " + (folder_ / "FirstSong.mtd").string());
    // The song stays marked, so a later sync will try it again.
    EXPECT_TRUE(library::song_entry::AnyMarked(song));
    const auto confirms = Requests("reqConfirm");
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_TRUE(Has(confirms[0].body, "<result>fail</result>"));
    // The failure is confirmed with code 5 and the system's error number.
    EXPECT_TRUE(Has(confirms[0].body, "<code>5</code>"));
    EXPECT_TRUE(Has(confirms[0].body, "<err>" + std::to_string(EIO) + "</err>"));
    EXPECT_EQ(manager_->Model().Library().Count(), 0);
}

TEST_F(SyncWorkflowTest, EscBetweenPiecesEndsTheRun)
{
    AddSongs({"AB0000001", "AB0000002", "AB0000003"});
    // The first pump sets the abort, so only one piece is fetched before the run stops.
    pump_.escAfter = 1;
    server_->Script(FileReply(Piece("AB0000001", "First")));
    server_->Script(ConfirmReply());
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_TRUE(summary.aborted);
    ASSERT_EQ(summary.items.size(), 1u);
    EXPECT_EQ(Requests("reqDeliver").size(), 1u);
    EXPECT_EQ(Files(), std::set<std::string>{"First.mtd"});
    EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncAborted);
    // What was stored before the stop is recorded.
    EXPECT_EQ(manager_->Model().Library().Count(), 1);
}

TEST_F(SyncWorkflowTest, ServerRefusalsAskAbortRetryIgnore)
{
    AddSongs({"AB0000001", "AB0000002", "AB0000003", "AB0000004", "AB0000005"});
    // Every song is refused, with a different reason each time, so the reasons can be traced to
    // songs.
    for (int i = 0; i < 5; ++i)
        server_->Script(FailReply(5, "unavailable " + std::to_string(i)));
    {
        ScriptedPrompt prompt;
        // Only the first refusal asks; Ignore lets the run go on without asking again.
        prompt.Expect("Code:5 unavailable 0", common::kIdIgnore);
        // The other four refusals are summed up in one message at the end.
        prompt.Expect("There were 4 more errors", common::kIdOk);
        const SyncSummary summary = OnSync(*manager_);
        EXPECT_EQ(summary.serverErrors, 5);
        EXPECT_EQ(library::song_entry::GetStatusText(Song("AB0000003")), "unavailable 2");
        EXPECT_EQ(library::song_entry::GetSyncState(Song("AB0000003")), kSyncStateFailed);
        // A refused piece is not confirmed.
        EXPECT_TRUE(Requests("reqConfirm").empty());
        // Refusals do not make the run fail: it still ends with the done status.
        EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncDone);
    }
    // Abort at the first refusal ends the run there.
    for (int i = 0; i < 2; ++i)
        server_->Script(FailReply(5, "again"));
    // Abort at the first refusal ends the run, so only one item is in the summary.
    ScriptedPrompt prompt;
    prompt.Expect("While communicating with the server the following error was returned:\r\nCode:5 again",
                  common::kIdAbort);
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_TRUE(summary.aborted);
    EXPECT_EQ(summary.items.size(), 1u);
}

TEST_F(SyncWorkflowTest, ATransportFailureOnTheThirdPieceStopsTheRun)
{
    AddSongs({"AB0000001", "AB0000002", "AB0000003", "AB0000004"});
    server_->Script(FileReply(Piece("AB0000001", "One")));
    server_->Script(ConfirmReply());
    server_->Script(FileReply(Piece("AB0000002", "Two")));
    server_->Script(ConfirmReply());
    FakeReply cut = FileReply(Piece("AB0000003", "Three"));
    // The server stops sending part way through the third file.
    cut.closeAfter = 600;
    server_->Script(cut);

    ScriptedPrompt prompt;
    // The transport error prompt is answered OK and the run stops there.
    prompt.Expect("reading data from server", common::kIdOk);
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_TRUE(summary.transportFailed);
    // Three items were started; only the first two were confirmed and stored.
    EXPECT_EQ(summary.items.size(), 3u);
    EXPECT_EQ(Requests("reqDeliver").size(), 3u);
    EXPECT_EQ(Requests("reqConfirm").size(), 2u);
    EXPECT_EQ(Files(), (std::set<std::string>{"One.mtd", "Two.mtd"}));
    EXPECT_EQ(manager_->Model().Library().Count(), 2);
    EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncFailed);
    // The fourth song was never fetched, so it stays marked.
    EXPECT_TRUE(library::song_entry::AnyMarked(Song("AB0000004")));
}

TEST_F(SyncWorkflowTest, HostileProductNumbersNeverBecomePaths)
{
    // Four of the numbers cannot stand as file names: upward paths, a slash, a control byte, and
    // 65 characters.
    AddSongs({"../../escape", "a/b", std::string("CTRL\x01"), std::string(65, 'A'), "AB0000001"});
    // The delivered file's own product number is hostile too, and its title
    // gives no word: the asked-for product number names it.
    mtdwriter::ScoreSpec hostile = Piece("AB0000001", "...");
    // The delivered file's own number is replaced with an upward path, so it cannot be used for
    // the name either.
    for (auto& [tag, text] : hostile.info)
        if (tag == "Ippn")
            text = "../../AB0000001";
    // Only one piece is scripted; the four bad numbers never reach the server.
    server_->Script(FileReply(hostile));
    server_->Script(ConfirmReply());

    const SyncSummary summary = OnSync(*manager_);
    // All five songs appear in the summary, including the four rejected without a request.
    EXPECT_EQ(summary.items.size(), 5u);
    const auto delivers = Requests("reqDeliver");
    ASSERT_EQ(delivers.size(), 1u);
    EXPECT_TRUE(Has(delivers[0].body, "<ppn>AB0000001</ppn>"));
    // With no usable word in the title, the piece takes the asked-for number as its name.
    EXPECT_EQ(Files(), std::set<std::string>{"AB0000001.mtd"});
    EXPECT_EQ(library::song_entry::GetStatusText(Song("../../escape")), kTextBadProductNumber);
    // No file or folder named after the escaping number appears anywhere under the temporary root.
    for (const auto& entry : fs::recursive_directory_iterator(environment_.Root()))
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
}

// Whatever stands at a piece's scratch name is left exactly as it is, even
// when the delivery fails: the piece is written under another name.
TEST_F(SyncWorkflowTest, WhatStandsAtAScratchNameIsLeftAloneAndAnotherNameUsed)
{
    AddSongs({"AB0000001", "AB0000002", "AB0000003"});
    // A directory, a dangling symlink and a hard link stand at the three scratch names.
    fs::create_directories(folder_ / "~AB0000001.mtd");
    fs::create_symlink(environment_.Root() / "outside.mtd", folder_ / "~AB0000002.mtd");
    const fs::path victim = environment_.Root() / "victim.txt";
    std::ofstream(victim) << "precious";
    // The hard link gives the victim file a link count of 2, which must hold at the end.
    ASSERT_EQ(::link(victim.c_str(), (folder_ / "~AB0000003.mtd").c_str()), 0);
    server_->Script(FileReply(Piece("AB0000001", "One")));
    server_->Script(ConfirmReply());
    server_->Script(FileReply(Piece("AB0000002", "Two")));
    server_->Script(ConfirmReply());
    // Not a score: the delivery fails.
    server_->Script(Body(std::string("RIFF\xf7\x00\x00\x00", 8) + std::string(247, 'x')));
    server_->Script(ConfirmReply());

    // The first two pieces are stored under other scratch names; the third fails as invalid data.
    const SyncSummary summary = OnSync(*manager_);
    ASSERT_EQ(summary.items.size(), 3u);
    EXPECT_EQ(summary.items[0].status, kFetchStored);
    EXPECT_EQ(summary.items[1].status, kFetchStored);
    EXPECT_EQ(summary.items[2].status, kFetchInvalidData);
    EXPECT_FALSE(summary.AllStored());
    // All three scratch entries survive as they were, beside the two stored pieces.
    EXPECT_EQ(Files(), (std::set<std::string>{"One.mtd", "Two.mtd", "~AB0000001.mtd", "~AB0000002.mtd",
                                              "~AB0000003.mtd"}));
    EXPECT_TRUE(fs::is_directory(folder_ / "~AB0000001.mtd"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "~AB0000002.mtd"));
    // The symlink was not written through, so its target still does not exist.
    EXPECT_FALSE(fs::exists(environment_.Root() / "outside.mtd"));
    EXPECT_EQ(Read(victim), "precious");
    // The victim keeps its bytes and both of its links.
    EXPECT_EQ(fs::hard_link_count(victim), 2u);
}

// A run killed before it ended left its scratch files and a write probe:
// the next sync into the folder clears them away.
TEST_F(SyncWorkflowTest, WhatAKilledRunLeftIsClearedByTheNextSync)
{
    // Leftovers from a killed run: a write probe, a half-written scratch piece and a second
    // scratch form; the user's own tilde-named file must survive.
    std::ofstream(folder_ / "~teAb12Cd").flush();
    std::ofstream(folder_ / "~AB0000001.mtd") << "half a piece";
    std::ofstream(folder_ / "~AB0000002~Xy12Zw.mtd").flush();
    std::ofstream(folder_ / "~notes.txt") << "the user's";
    AddSongs({"AB0000001"});
    server_->Script(FileReply(Piece("AB0000001", "First Song")));
    server_->Script(ConfirmReply());
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_TRUE(summary.AllStored());
    // Only the stored piece and the user's file remain.
    EXPECT_EQ(Files(), (std::set<std::string>{"FirstSong.mtd", "~notes.txt"}));
}

// One sync into a folder at a time: a second waits behind the wait dialog
// and gives up at its limit, or when its wait is cancelled.
TEST_F(SyncWorkflowTest, ASecondSyncIntoTheFolderWaitsForTheFirst)
{
    // Records each wait text and keeps the cancel callback, so a pump can cancel the wait later.
    class WaitPrompts : public AccountPrompts {
    public:
        std::vector<std::string> shown;
        int closed = 0;
        std::function<void()> cancel;
        void ShowFolderWait(const std::string& text, std::function<void()> cancelWait) override
        {
            shown.push_back(text);
            cancel = std::move(cancelWait);
        }
        void CloseFolderWait() override { ++closed; }
    } prompts;
    // This manager gets the prompts so it can show the wait dialog; the fixture's default manager
    // has none.
    UseManager(std::make_unique<AccountManager>(&prompts, &notices_, &pump_));
    AddSongs({"AB0000001"});
    // Holding the folder lock here makes the sync behave as if another sync already owned the
    // folder.
    platform::AdvisoryLock otherSync;
    ASSERT_TRUE(otherSync.TryLockFolder(folder_));

    {
        // With a limit of 300 ms the wait gives up, the dialog is shown and closed once, and
        // nothing is requested.
        manager_->SetFolderWaitLimit(std::chrono::milliseconds(300));
        ScriptedPrompt prompt;
        prompt.Expect("Another sync into " + folder_.string() + " did not end in time", common::kIdOk);
        const SyncSummary summary = OnSync(*manager_);
        EXPECT_TRUE(summary.folderBusy);
        EXPECT_FALSE(summary.ran);
        EXPECT_EQ(prompts.shown, std::vector<std::string>{kTextWaitingForFolder});
        EXPECT_EQ(prompts.closed, 1);
        EXPECT_TRUE(server_->Requests().empty());
        // A run that gave up must not leave the model busy.
        EXPECT_FALSE(manager_->Model().IsBusy());
    }
    {
        // Cancel in the wait dialog.
        manager_->SetFolderWaitLimit(std::nullopt);
        // The pump count is reset so the third pump of this run triggers the cancel.
        pump_.pumps = 0;
        pump_.onPump = [&] {
            if (pump_.pumps == 3)
                prompts.cancel();
        };
        // A cancelled wait ends as an abort, not as a busy folder.
        const SyncSummary summary = OnSync(*manager_);
        EXPECT_TRUE(summary.aborted);
        EXPECT_FALSE(summary.folderBusy);
        EXPECT_EQ(notices_.statusTexts.back(), kStatusSyncAborted);
        EXPECT_TRUE(server_->Requests().empty());
    }
    {
        // The first sync ends while the second waits: the second runs.
        pump_.pumps = 0;
        // Releasing the lock on the third pump lets the waiting sync take the folder and run.
        pump_.onPump = [&] {
            if (pump_.pumps == 3)
                otherSync.Release();
        };
        server_->Script(FileReply(Piece("AB0000001", "First Song")));
        server_->Script(ConfirmReply());
        // The waiting status text appears among the notices, and the piece is then stored.
        const SyncSummary summary = OnSync(*manager_);
        EXPECT_TRUE(summary.AllStored());
        EXPECT_NE(std::find(notices_.statusTexts.begin(), notices_.statusTexts.end(), kTextWaitingForFolder),
                  notices_.statusTexts.end());
        EXPECT_EQ(Files(), std::set<std::string>{"FirstSong.mtd"});
    }
    pump_.onPump = nullptr;
    // prompts is a local of this test, so the manager holding a pointer to it has to go first.
    manager_.reset(); // before the prompts it uses
}

// What another sync stored and recorded while this one waited is not
// fetched again; the list this run saves as it ends holds both runs' pieces.
TEST_F(SyncWorkflowTest, WhatAnotherSyncStoredMeanwhileIsNotFetchedAgain)
{
    // The list path is only known after the music list folder is located.
    ASSERT_TRUE(manager_->LocateMusicListFolder());
    const fs::path list = manager_->LibraryListPath();
    AddSongs({"AB0000001", "AB0000002"});
    {
        // The other process's sync: it stored the first piece and saved its list.
        library_test::WriteScore(folder_ / "First.mtd", Piece("AB0000001", "First"));
        // A separate model stands in for the other process and saves the shared list file.
        MusicManagerModel other;
        ASSERT_TRUE(other.AddFileToLibrary(folder_ / "First.mtd"));
        ASSERT_EQ(other.Library().Save(list), 0);
    }
    server_->Script(FileReply(Piece("AB0000002", "Second")));
    server_->Script(ConfirmReply());

    // The run reloads the saved list before choosing, so only AB0000002 is chosen and delivered.
    const SyncSummary summary = OnSync(*manager_);
    EXPECT_EQ(summary.chosen, 1);
    EXPECT_TRUE(summary.AllStored());
    EXPECT_EQ(summary.listSaveResult, 0);
    const auto delivers = Requests("reqDeliver");
    ASSERT_EQ(delivers.size(), 1u);
    EXPECT_TRUE(Has(delivers[0].body, "<ppn>AB0000002</ppn>"));
    // The song stored by the other run now reads Synced and is unmarked.
    EXPECT_EQ(library::song_entry::GetSyncState(Song("AB0000001")), kSyncStateSynced);
    EXPECT_FALSE(library::song_entry::AnyMarked(Song("AB0000001")));

    // The list saved as the run ended holds the paths of both runs' pieces.
    CFileInfoList saved;
    ASSERT_EQ(saved.Load(list), 0);
    EXPECT_GE(saved.FindByPath((folder_ / "First.mtd").string()), 0);
    EXPECT_GE(saved.FindByPath((folder_ / "Second.mtd").string()), 0);
    EXPECT_FALSE(manager_->Model().Library().IsModified()) << "saved as the run ended";
}

// A song reads Synced only when every transposition chosen for it was
// stored: the one that was not is what its row shows.
TEST_F(SyncWorkflowTest, ASongWithATranspositionNotStoredDoesNotReadSynced)
{
    // Both keys are marked; the first delivery is refused and the second is stored.
    AddSongInTwoKeys();
    TranspositionSet& set = *manager_->Model().Songs().Chain(0)->transpositions;
    set.At(0)->mark = true;
    set.At(1)->mark = true;
    server_->Script(FailReply(7, "not this key"));
    server_->Script(FileReply(Piece("AB0000001A", "Other Key")));
    server_->Script(ConfirmReply());

    ScriptedPrompt prompt;
    // The refusal prompt is answered Retry, and the run still gives two items.
    prompt.Expect("Code:7 not this key", common::kIdRetry);
    const SyncSummary summary = OnSync(*manager_);
    ASSERT_EQ(summary.items.size(), 2u);
    EXPECT_FALSE(summary.AllStored());
    const SongEntry& shown = Song("AB0000001");
    // The refused key stays the chosen one, so the row shows its failure rather than the stored
    // key's success.
    EXPECT_EQ(set.CurrentIndex(), 0);
    EXPECT_EQ(library::song_entry::ShownSyncState(shown), kSyncStateFailed);
    EXPECT_EQ(library::song_entry::ShownStatusText(shown), "not this key");
    EXPECT_EQ(manager_->Model().SyncRows()[0].Text(8), "not this key");
    EXPECT_EQ(manager_->Model().SyncRows()[0].Image(8), kImageFailed);
    // The stored transposition itself is Synced, even though the song does not read Synced.
    EXPECT_EQ(set.At(1)->syncState, kSyncStateSynced);
}

} // namespace

namespace {

TEST_F(SyncWorkflowTest, TheSyncMarkCommands)
{
    // Both entries start unmarked.
    AddSongInTwoKeys();
    // The mark commands act only when the manager counts as signed in.
    manager_->flags.signedIn = true;
    const TranspositionSet& set = *Song("AB0000001").transpositions;
    auto marks = [&set] { return std::vector<bool>{set.At(0)->mark, set.At(1)->mark}; };

    // By default only the song's own key is marked.
    RestoreDefaultSyncSelections(*manager_);
    EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(manager_->Model().AnySyncMarked());
    // Including all transpositions marks every entry of the set.
    ToggleIncludeAllTranspositions(*manager_);
    EXPECT_TRUE(manager_->SyncAll());
    EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
    ClearAllSyncSelections(*manager_);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(manager_->Model().AnySyncMarked());
    EXPECT_EQ(manager_->Model().SyncRows()[0].Image(4), kImageUnchecked);
    // With sync-all on, restoring the defaults marks both keys.
    RestoreDefaultSyncSelections(*manager_);
    EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
    EXPECT_EQ(manager_->Model().SyncRows()[0].Image(4), kImageChecked);
    // Turning it off again leaves only the own key marked.
    ToggleIncludeAllTranspositions(*manager_);
    EXPECT_FALSE(manager_->SyncAll());
    EXPECT_EQ(marks(), (std::vector<bool>{true, false}));

    // The row's mark cell acts on the chosen transposition.
    manager_->Model().SetSyncRowMark(0, false);
    // The mark cell acts on the chosen transposition, entry 0.
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    EXPECT_EQ(manager_->Model().SyncRows()[0].Image(4), kImageUnchecked);
    // A row past the end changes nothing; with nothing stored, row 0 has no library path.
    manager_->Model().SetSyncRowMark(5, true);
    EXPECT_EQ(manager_->Model().SyncRowLibraryPath(0), "");
}

} // namespace

namespace {

// A final name that would pass the system's path limit fails, and the piece
// stays under its temporary name; it is never cut to fit.
TEST(DeliveredPieceTest, ANameBeyondThePathLimitFailsInsteadOfBeingCut)
{
    TempEnvironment environment;
    fs::path folder = environment.Root();
    // Length of the slash plus the scratch name ~AB0000001.mtd: 15 characters.
    const std::size_t temporaryName = std::string("/~AB0000001.mtd").size();
    // Adds 200-character components while one more still leaves room for the scratch name below
    // PATH_MAX - 1.
    while (folder.native().size() + 201 + temporaryName < PATH_MAX - 1)
        folder /= std::string(200, 'd');
    // The last component fills the gap: folder, slash, this name and the 15-character scratch part
    // total exactly PATH_MAX - 1.
    folder /= std::string(PATH_MAX - 1 - temporaryName - folder.native().size() - 1, 'e');
    ASSERT_TRUE(fs::create_directories(folder));
    // The scratch path fits exactly at PATH_MAX - 1 characters.
    const fs::path downloaded = GetDownloadTargetPath(folder, "AB0000001");
    ASSERT_EQ(downloaded.native().size(), static_cast<std::size_t>(PATH_MAX - 1));
    library_test::WriteScore(downloaded, Piece("AB0000001", "Much Longer Title"));

    // The title-based name MuchLongerTitle.mtd (19 characters) is longer than the 14-character
    // scratch name, so the final path would go past the limit.
    const StoredPiece piece = StoreDownloadedFile(downloaded, "AB0000001");
    // The rename fails with ENAMETOOLONG and the piece counts as not yet stored.
    EXPECT_EQ(piece.status, kFetchNotYet);
    EXPECT_EQ(piece.errorNumber, ENAMETOOLONG);
    EXPECT_TRUE(piece.stateText.starts_with("Couldn't rename target file as "));
    EXPECT_TRUE(fs::exists(downloaded));
    // Only the scratch file stands in the folder: no shortened name was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
