// Filling the library: records from files, the rows they get, folder scans
// with their pumping and abort, the search for music already on the
// computer, and the busy state.
#include "library/music_manager_model.h"

#include "common/data_folders.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "common/settings.h"
#include "library/score_file_check.h"
#include "fifo_watchdog.h"
#include "library_scores.h"
#include "platform/app_profile.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::GetLibraryListPath;
using library::GridRow;
using library::MusicManagerHost;
using library::MusicManagerModel;
using library::ValidateScoreFile;
using library::kListWrongVersion;
using library::kProductStatusSample;
using library::kRecordNotAScore;
using library::kStatusLocating;

using score::MtdFile;

namespace {

namespace fs = std::filesystem;
using namespace library_test;

// Each host call is recorded. onStatus runs on every status text, which the scan tests use to
// count files and to set the abort at a chosen file.
class RecordingHost : public MusicManagerHost {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> calls;
    int pumps = 0;
    std::function<void()> onStatus;

    void SetStatusText(const std::string& text) override
    {
        statuses.push_back(text);
        if (onStatus)
            onStatus();
    }
    void ShowIdleStatus() override { statuses.push_back("(idle)"); }
    void PumpMessages() override { ++pumps; }
    void ShowBusyOverlay(bool shown) override { calls.push_back(shown ? "overlay" : "no overlay"); }
    void RaiseBusyOverlay() override { calls.push_back("raise"); }
    void AcceptDroppedFiles(bool accept) override { calls.push_back(accept ? "accept drops" : "refuse drops"); }
};

class MusicManagerModelTest : public ::testing::Test {
protected:
    // Pointing the program folder at an empty folder keeps the search from picking up score files
    // beside the test binary.
    void SetUp() override
    {
        // No score files from the test program's own folder.
        auto env = platform::Environment::Current();
        env.SetProgramDir(environment_.Root() / "program");
        platform::Environment::SetCurrent(env);
        fs::create_directories(environment_.Root() / "program");
    }

    fs::path Folder(const std::string& name)
    {
        fs::path folder = environment_.Root() / name;
        fs::create_directories(folder);
        return folder;
    }

    // Writes the example score with only the purchase tags plus the extras; for example,
    // {"Ippt","gt"} takes the place of the purchase "vl".
    fs::path Score(const fs::path& folder, const std::string& name, const std::string& productNumber,
                   const InfoTags& extra = {})
    {
        // The extra tags stand in for the purchase tags of the same name.
        InfoTags tags = extra;
        for (const auto& tag : Purchased(productNumber))
            if (std::none_of(extra.begin(), extra.end(), [&tag](const auto& e) { return e.first == tag.first; }))
                tags.push_back(tag);
        const fs::path path = folder / name;
        WriteScore(path, WithInfo(ExampleSpec(), tags, true));
        return path;
    }

    // Sorting makes the comparison independent of library order. The const_cast is needed because
    // Library() is called on a const model.
    std::vector<std::string> LibraryPaths() const
    {
        std::vector<std::string> paths;
        for (const CFileStoreInfo* r : const_cast<MusicManagerModel&>(model_).Library())
            paths.push_back(r->Path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    testing_support::TempEnvironment environment_;
    RecordingHost host_;
    MusicManagerModel model_{&host_};
};

// A valid score gives 0 and a record. A file without a product number, plain text, a truncated
// container, a bare 4-byte header, a missing file, a null out-pointer or a folder all give
// kRecordNotAScore.
TEST_F(MusicManagerModelTest, RecordsFromFiles)
{
    const fs::path folder = Folder("m");
    const fs::path good = Score(folder, "good.mtd", "AB1234567");
    WriteScore(folder / "noproduct.mtd", ExampleSpec());
    std::ofstream(folder / "text.mtd") << std::string(400, 'x');
    auto truncated = WithInfo(ExampleSpec(), Purchased("CD1234567"));
    truncated.damage.truncateTo = 300;
    WriteScore(folder / "cut.mtd", truncated);
    std::ofstream(folder / "tiny.mtd") << "RIFF";

    std::unique_ptr<CFileStoreInfo> record;
    EXPECT_EQ(model_.MakeLibraryRecord(good, &record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Path, good.string());
    EXPECT_EQ(record->PPN, "AB1234567");

    for (const char* name : {"noproduct.mtd", "text.mtd", "cut.mtd", "tiny.mtd", "missing.mtd"}) {
        EXPECT_EQ(model_.MakeLibraryRecord(folder / name, &record), kRecordNotAScore) << name;
        // The record was non-null from the good call, so each failing call must reset it to null.
        EXPECT_EQ(record, nullptr) << name;
    }
    EXPECT_EQ(model_.MakeLibraryRecord(good, nullptr), kRecordNotAScore);
    EXPECT_EQ(model_.MakeLibraryRecord(folder, &record), kRecordNotAScore) << "a folder";
}

// A big-endian container validates like a little-endian one, while an empty path fails.
TEST_F(MusicManagerModelTest, BigEndianContainersAreScoresToo)
{
    const fs::path folder = Folder("m");
    auto spec = WithInfo(ExampleSpec(), Purchased("AB1234567"));
    spec.order = mtdwriter::ByteOrder::kRifx;
    WriteScore(folder / "be.mtd", spec);
    MtdFile score;
    EXPECT_TRUE(ValidateScoreFile(score, folder / "be.mtd"));
    EXPECT_FALSE(ValidateScoreFile(score, fs::path()));
}

// AddFileToLibrary refuses a path already in the library. The "_U2" file joins the first file's
// group, so there is only one sheet-music row.
TEST_F(MusicManagerModelTest, AddedRecordsGetTheirRows)
{
    const fs::path folder = Folder("m");
    ASSERT_TRUE(model_.AddFileToLibrary(Score(folder, "a.mtd", "AB1234567", {{"INAM", "Alpha"}})));
    ASSERT_TRUE(model_.AddFileToLibrary(Score(folder, "a2.mtd", "AB1234567_U2")));
    ASSERT_TRUE(model_.AddFileToLibrary(Score(folder, "s.mtd", "SS1234567", {{"IN00", "1"}, {"Ippt", "me"}})));
    EXPECT_FALSE(model_.AddFileToLibrary(folder / "a.mtd")) << "already there";

    ASSERT_EQ(model_.SheetMusicRows().size(), 1u) << "the transposition joined the first row's group";
    // itemData is the record's library index: 0 here and 2 for the sample. Sheet-music rows put
    // title, status, product number and licensee in columns 1, 9, 10 and 11, while the sample row
    // has the product number in column 8.
    const GridRow& row = model_.SheetMusicRows()[0];
    EXPECT_EQ(row.itemData, 0);
    EXPECT_EQ(row.Text(1), "Alpha");
    EXPECT_EQ(row.Text(9), "Full");
    EXPECT_EQ(row.Text(10), "AB1234567");
    EXPECT_EQ(row.Text(11), "Pat Doe");
    EXPECT_EQ(row.Image(1), 0) << "product type 1 shows image 0";
    EXPECT_EQ(model_.Groups().At(0)->Count(), 2);

    ASSERT_EQ(model_.SampleRows().size(), 1u);
    const GridRow& sample = model_.SampleRows()[0];
    EXPECT_EQ(sample.itemData, 2);
    EXPECT_EQ(sample.Text(8), "SS1234567");
    EXPECT_EQ(sample.Image(1), 1);
    EXPECT_TRUE(model_.Library().HasSamples());

    CFileStoreInfo stray;
    stray.ProductStatus = kProductStatusSample;
    // ShowAddedRecord gives -1 for a sample record that is not held by the library.
    EXPECT_EQ(model_.ShowAddedRecord(&stray), -1) << "a sample not in the library gets no row";

    // Rebuilding from the library yields the same rows and no duplicates.
    model_.RebuildLibraryRows();
    EXPECT_EQ(model_.SheetMusicRows().size(), 1u);
    EXPECT_EQ(model_.SampleRows().size(), 1u);
}

// Only .mtd files, in any case, and .fsx files directly in the folder are taken. A file named just
// ".mtd", other extensions, subfolders (even one named sub.mtd) and their contents are all
// skipped.
TEST_F(MusicManagerModelTest, ScanTakesScoreFilesOfTheFolderOnly)
{
    const fs::path folder = Folder("scan");
    Score(folder, "one.mtd", "AA1111111");
    Score(folder, "TWO.MTD", "BB1111111");
    Score(folder, "lesson.fsx", "GG1111111", {{"Ippt", "gt"}});
    Score(folder, "other.txt", "CC1111111");
    Score(folder, ".mtd", "DD1111111");
    fs::create_directory(folder / "sub.mtd");
    Score(folder / "sub.mtd", "deep.mtd", "EE1111111");

    // The second argument is a starting count for the status text: 10 plus the 3 found gives
    // "Found 13 sheetmusic files".
    EXPECT_EQ(model_.ScanFolder(folder, 10), 3);
    EXPECT_EQ(model_.Library().Count(), 3);
    EXPECT_EQ(host_.statuses.back(), "Found 13 sheetmusic files");
    EXPECT_EQ(model_.ScanFolder(folder, 0), 0) << "files in the library are not read again";
    EXPECT_EQ(model_.ScanFolder(folder / "missing", 0), 0);
}

// Add Folder tells how many were added and why the rest were not.
TEST_F(MusicManagerModelTest, AFolderScanCountsWhatBecameOfEachScoreFile)
{
    // Counts cover only files with score extensions. broken.mtd counts as not added on both scans,
    // and notes.txt is not counted at all.
    const fs::path folder = Folder("counted");
    Score(folder, "one.mtd", "AA1111111");
    Score(folder, "two.mtd", "BB1111111");
    std::ofstream(folder / "broken.mtd") << "not a score";
    std::ofstream(folder / "notes.txt") << "not a score either, nor counted";
    using Counts = MusicManagerModel::FolderScanCounts;
    Counts first;
    EXPECT_EQ(model_.ScanFolder(folder, 0, &first), 2);
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(first.alreadyListed, 0);
    EXPECT_EQ(first.notAdded, 1);
    Counts again;
    EXPECT_EQ(model_.ScanFolder(folder, 0, &again), 0);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadyListed, 2);
    EXPECT_EQ(again.notAdded, 1);

    struct Case {
        Counts counts;
        std::vector<std::string> parts;
    };
    // The report uses singular forms for one item and leaves out the "already" clause when nothing
    // was already listed.
    for (const Case& c : {Case{{0, 0, 0}, {"No sheet music files were found"}},
                          Case{{0, 2, 1}, {"0 pieces were added", "2 were already in the list", "1 file was not added"}},
                          Case{{1, 0, 0}, {"1 piece was added"}}}) {
        const std::string text = MusicManagerModel::FolderScanReport(c.counts);
        for (const std::string& part : c.parts)
            EXPECT_NE(text.find(part), std::string::npos) << text;
        if (c.counts.alreadyListed == 0) {
            EXPECT_EQ(text.find("already"), std::string::npos) << text;
        }
    }
}

// A fifo named like a score must neither validate nor stall the scan; only one.mtd is added.
TEST_F(MusicManagerModelTest, FifosWithScoreNamesAreSkippedAtOnce)
{
    const fs::path folder = Folder("scan");
    Score(folder, "one.mtd", "AA1111111");
    const fs::path pipe = folder / "pipe.mtd";
    MakeFifo(pipe);
    MtdFile score;
    bool valid = true;
    int added = 0;
    RunWithFifoWatchdog({pipe}, [&] {
        valid = ValidateScoreFile(score, pipe);
        added = model_.ScanFolder(folder, 0);
    });
    EXPECT_FALSE(valid);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(LibraryPaths(), std::vector<std::string>{(folder / "one.mtd").string()});
}

// The fifos sit in Documents, on the Desktop and at the download-log path, so reading the log must
// also pass a fifo by.
TEST_F(MusicManagerModelTest, TheSearchForMusicPassesFifosBy)
{
    const fs::path documents = platform::Environment::Current().Documents();
    const fs::path desktop = platform::Environment::Current().Desktop();
    fs::create_directories(documents);
    fs::create_directories(desktop);
    Score(documents, "d.mtd", "DO1111111");
    fs::path log;
    ASSERT_TRUE(common::GetDataFolderPath(false, log, common::file_names::kDownloadLog, true));
    const std::vector<fs::path> fifos = {documents / "a.mtd", desktop / "b.MTD", log};
    for (const fs::path& fifo : fifos)
        MakeFifo(fifo);
    int found = -1;
    RunWithFifoWatchdog(fifos, [&] { found = model_.LocateExistingMusic(); });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(LibraryPaths(), std::vector<std::string>{(documents / "d.mtd").string()});
}

// With 60 files, pumping happens after the 25th and the 50th, which makes 2 pumps.
TEST_F(MusicManagerModelTest, ScanPumpsEvery25FilesAndStopsOnAbort)
{
    const fs::path folder = Folder("many");
    for (int i = 0; i < 60; ++i)
        Score(folder, "s" + std::to_string(i) + ".mtd", "PP" + std::to_string(1000000 + i));
    EXPECT_EQ(model_.ScanFolder(folder, 0), 60);
    EXPECT_EQ(host_.pumps, 2);

    // A second model with a clean count. onStatus fires once per added file, and the abort set at
    // the 30th is seen before the 31st file.
    MusicManagerModel aborted(&host_);
    int added = 0;
    host_.onStatus = [&] {
        if (++added == 30)
            aborted.AbortEvent().Set();
    };
    EXPECT_EQ(aborted.ScanFolder(folder, 0), 30);
    EXPECT_EQ(aborted.Library().Count(), 30);
}

// The abort is set from the main thread while the worker waits inside its 30th status call.
TEST_F(MusicManagerModelTest, ScanOnAWorkerStopsWhenAnotherThreadSetsAbort)
{
    const fs::path folder = Folder("many");
    for (int i = 0; i < 60; ++i)
        Score(folder, "s" + std::to_string(i) + ".mtd", "PP" + std::to_string(1000000 + i));
    MusicManagerModel model(&host_);
    std::promise<void> halfway;
    std::promise<void> stopped;
    int added = 0;
    // The scanning thread waits at the 30th file until the stop is set, so
    // the next file's stop check must see a flag another thread wrote.
    host_.onStatus = [&] {
        if (++added == 30) {
            halfway.set_value();
            stopped.get_future().wait();
        }
    };
    int found = -1;
    std::thread scan([&] { found = model.ScanFolder(folder, 0); });
    halfway.get_future().wait();
    model.AbortEvent().Set();
    stopped.set_value();
    scan.join();
    EXPECT_EQ(found, 30);
    EXPECT_EQ(model.Library().Count(), 30);
}

// The search covers the favourites folder from settings (trailing slash included), Documents and
// its program and Samples subfolders, the Desktop, the folders of recent files, the program folder
// and the download log. A Samples setting naming a missing folder is passed by.
TEST_F(MusicManagerModelTest, LocateExistingMusicLooksEverywhereOnce)
{
    const fs::path faves = Folder("saved");
    const fs::path documents = platform::Environment::Current().Documents();
    const fs::path desktop = platform::Environment::Current().Desktop();
    const fs::path recent = Folder("recent");
    const fs::path logged = Folder("logged");
    fs::create_directories(documents / "Velmora" / "Samples");
    fs::create_directories(desktop);

    Score(faves, "f.mtd", "FA1111111");
    Score(documents, "d.mtd", "DO1111111");
    Score(documents / "Velmora", "v.mtd", "VE1111111");
    Score(documents / "Velmora" / "Samples", "s.mtd", "SA1111111");
    Score(desktop, "k.mtd", "DE1111111");
    Score(recent, "r.mtd", "RE1111111");
    Score(platform::Environment::Current().ProgramDir(), "p.mtd", "PR1111111");
    const fs::path fromLog = Score(logged, "l.mtd", "LO1111111");
    const fs::path fromLogTwice = Score(logged, "l2.mtd", "LT1111111");

    common::CWriteableRegistryKey settings;
    ASSERT_TRUE(settings.Open(common::kRegistryStore, common::settings_keys::kSettings));
    ASSERT_TRUE(settings.SetString(common::settings_keys::kFavourites, (faves.string() + "/").c_str()));
    ASSERT_TRUE(settings.SetString(common::settings_keys::kSamples, (environment_.Root() / "no such folder").c_str()));
    // The recent entries are not existing files; r.mtd is found by scanning their folder, and the
    // UNC entry contributes nothing.
    platform::AppProfile::Current().WriteProfileString(common::recent_file_names::kSection, "File1", (recent / "x.mtd").string());
    platform::AppProfile::Current().WriteProfileString(common::recent_file_names::kSection, "File2", (recent / "y.mtd").string());
    platform::AppProfile::Current().WriteProfileString(common::recent_file_names::kSection, "File3", "\\\\server\\share\\z.mtd");

    fs::path log;
    ASSERT_TRUE(common::GetDataFolderPath(false, log, common::file_names::kDownloadLog, true));
    // Only lines with exactly "Full" or "Free" and a closed quote name a file. The lowercase
    // "full", the unquoted "Fre" line and the unclosed quote name none, so fromLogTwice never
    // enters the library.
    std::ofstream(log) << "Full \"" << fromLog.string() << "\" 2026-01-01\r\n"
                       << "full \"" << fromLogTwice.string() << "\"\r\n"
                       << "Fre " << fromLogTwice.string() << "\r\n"
                       << "Fre \"" << fromLogTwice.string() << "\r\n"
                       << "Free \"" << (faves / "f.mtd").string() << "\"\r\n";

    // Files from the log are not counted; the faves file it names is then found by the scan's duplicate test.
    EXPECT_EQ(model_.LocateExistingMusic(), 6);
    // Eight records in all: six are counted, plus fromLog, and f.mtd from the log line is found
    // again by the favourites scan.
    const std::vector<std::string> expected = {
        (desktop / "k.mtd").string(),  (documents / "Velmora" / "Samples" / "s.mtd").string(),
        (documents / "Velmora" / "v.mtd").string(), (documents / "d.mtd").string(),
        (platform::Environment::Current().ProgramDir() / "p.mtd").string(), fromLog.string(),
        (recent / "r.mtd").string(),   (faves / "f.mtd").string(),
    };
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(LibraryPaths(), sorted);
    // The search shows the locating status first and returns to idle at the end.
    EXPECT_EQ(host_.statuses.front(), kStatusLocating);
    EXPECT_EQ(host_.statuses.back(), "(idle)");

    EXPECT_EQ(model_.LocateExistingMusic(), 0) << "a second search adds nothing";
}

// A new user's first search finds the program's demo music, in the build
// tree (beside the program) and in an installed prefix (PREFIX/bin with the
// program's files below PREFIX/share/velmora).
TEST_F(MusicManagerModelTest, TheFirstSearchFindsTheDemoMusicOfABuildAndOfAnInstall)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!binary || !fs::exists(fs::path(binary) / "welcome.mtd"))
        GTEST_SKIP() << "the build's demo music is not here";
    const std::vector<std::string> demos = {"piano_etude.mtd", "song.mtd", "trio.mtd", "welcome.mtd"};
    const fs::path prefix = Folder("prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / platform::kInstalledDataFolder);
    for (const std::string& demo : demos)
        fs::copy_file(fs::path(binary) / demo, prefix / platform::kInstalledDataFolder / demo);
    const struct {
        const char* layout;
        fs::path program, music;
    } cases[] = {
        {"build tree", binary, binary},
        {"installed", prefix / "bin", prefix / platform::kInstalledDataFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        // This replaces the program folder set in SetUp, so the search sees the demos.
        auto env = platform::Environment::Current();
        env.SetProgramDir(c.program);
        platform::Environment::SetCurrent(env);
        EXPECT_EQ(env.ProgramDataDir(), c.music);
        RecordingHost host;
        MusicManagerModel model{&host};
        EXPECT_EQ(model.LocateExistingMusic(), static_cast<int>(demos.size()));
        std::vector<std::string> paths;
        for (const CFileStoreInfo* record : model.Library())
            paths.push_back(fs::path(record->Path).lexically_relative(c.music).string());
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, demos);
    }
}

// A list of version 2 loads with kListWrongVersion but keeps both entries. The upgrade re-reads
// each file, drops the entry for gone.mtd, and replaces the stale title "Then" with the file's
// "Now".
TEST_F(MusicManagerModelTest, AListOfAnotherVersionIsRebuiltFromTheFiles)
{
    const fs::path folder = Folder("m");
    const fs::path kept = Score(folder, "kept.mtd", "AB1234567", {{"INAM", "Now"}});
    const fs::path list = folder / "sheetmusic.xml";
    std::ofstream(list) << "<FileInfo Version=\"2\"><FileEntry><Path>" << kept.string()
                        << "</Path><PPN>AB1234567</PPN><Title>Then</Title></FileEntry>"
                        << "<FileEntry><Path>" << (folder / "gone.mtd").string()
                        << "</Path><PPN>CD1234567</PPN></FileEntry></FileInfo>";
    ASSERT_EQ(model_.Library().Load(list), kListWrongVersion);
    ASSERT_EQ(model_.Library().Count(), 2);

    EXPECT_EQ(model_.UpgradeLibraryRecords(), 1);
    ASSERT_EQ(model_.Library().Count(), 1);
    EXPECT_EQ(model_.Library().At(0)->Title, "Now");
    EXPECT_EQ(model_.Library().At(0)->Licensee, "Pat Doe");
    EXPECT_EQ(host_.statuses.back(), "Upgrading sheetmusic file entry 1");
    EXPECT_EQ(host_.pumps, 1) << "after the first path";
    // After saving, the list loads with 0, so it was written in the current version.
    ASSERT_EQ(model_.Library().Save(list), 0);
    CFileInfoList again;
    EXPECT_EQ(again.Load(list), 0);
}

// The first entry into the busy state refuses drops and shows the overlay, and a repeated entry
// only raises it. Leaving hides the overlay and accepts drops, and a second leave adds no calls.
TEST_F(MusicManagerModelTest, BusyStateKeepsOneOverlay)
{
    EXPECT_FALSE(model_.IsBusy());
    EXPECT_FALSE(model_.SetBusy(true));
    EXPECT_FALSE(model_.SetBusy(true));
    EXPECT_TRUE(model_.IsBusy());
    EXPECT_TRUE(model_.SetBusy(false));
    EXPECT_TRUE(model_.SetBusy(false));
    const std::vector<std::string> expected = {"refuse drops", "overlay", "raise", "no overlay", "accept drops"};
    EXPECT_EQ(host_.calls, expected);
}

// The list file is sheetmusic.xml in the program's folder under the temporary data root.
TEST_F(MusicManagerModelTest, TheListFileLivesInTheDataFolder)
{
    fs::path path;
    ASSERT_TRUE(GetLibraryListPath(path));
    EXPECT_EQ(path, environment_.Root() / "data" / "Velmora" / "sheetmusic.xml");
}

} // namespace
