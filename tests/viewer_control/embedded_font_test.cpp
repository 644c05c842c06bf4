// Fonts inside a downloaded document, end to end on real files: the name
// from the server names nothing outside our fonts folder, an existing file
// or link is never opened, the unpacked size is capped, FreeType refuses what
// is no font, and a real font lands in the fonts folder and in the process.
#include "common/registry_key.h"
#include "platform/gfx/fontsystem.h"
#include "support/temp_environment.h"
#include "support/test_files.h"
#include "resources/string_ids.h"
#include "tests/viewer_control/viewer_core_fakes.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/lz_compressor.h"
#include "viewer_control/dealer_requests.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace viewer;
using namespace viewer_test;
namespace fs = std::filesystem;

namespace {

// One embedded font record as FontChunk lays it out. The kind and flag default to 0, the values
// the tests use for a font that is to be installed.
struct PackedFont {
    PackedFont(std::string name, std::string faceName, std::vector<uint8_t> bytes, uint8_t kindByte = 0,
               uint8_t flagByte = 0)
        : fileName(std::move(name)), face(std::move(faceName)), font(std::move(bytes)), kind(kindByte),
          flag(flagByte)
    {
    }
    std::string fileName;
    std::string face;
    std::vector<uint8_t> font;
    uint8_t kind = 0;
    uint8_t flag = 0;
    // Compression options for the font bytes; tests use them to announce a size other than the
    // real one.
    mtdwriter::LzMemberOptions packing;
};

// Lays out the record as a fixed leading byte, kind, flag, the name and face lengths as single
// bytes, then the name, the face and the compressed font, in an "mFNT" chunk.
mtdwriter::Chunk FontChunk(const PackedFont& record)
{
    std::vector<uint8_t> data = {4, record.kind, record.flag, static_cast<uint8_t>(record.fileName.size()),
                                 static_cast<uint8_t>(record.face.size())};
    data.insert(data.end(), record.fileName.begin(), record.fileName.end());
    data.insert(data.end(), record.face.begin(), record.face.end());
    auto packed = mtdwriter::LzCompressor::Compress(record.font, record.packing);
    data.insert(data.end(), packed.begin(), packed.end());
    return mtdwriter::Chunk::Make("mFNT", std::move(data));
}

// A one-page score carrying the fonts before its pages.
std::vector<uint8_t> ScoreWithFonts(const std::vector<PackedFont>& records)
{
    // A one-page example score, so PageCount() == 1 shows the document still read.
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    for (const PackedFont& record : records)
        spec.extraChunks.push_back({1, FontChunk(record)});
    return mtdwriter::WriteScoreFile(spec);
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A file that cannot be opened gives an empty vector, which the tests
    // check for before using it.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's copy of a program font, wherever the tests were started from.
fs::path ProgramFont()
{
    // A set, non-empty environment variable takes precedence over the build directory compiled
    // into the tests.
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    return fs::path(build && *build ? build : VELMORA_TEST_BUILD_DIR) / "fonts" / "ZEPH____.ttf";
}

// Each test gets its own TempEnvironment, so the fonts folder starts empty and what a test
// installs goes away with it.
struct FontFixture : ::testing::Test {
    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    FakeDealer dealer;
    std::unique_ptr<CViewerCore> core;

    FontFixture()
    {
        view.realFonts = true;
        // Process-wide state is reset so a zoom left by an earlier test does not carry into this
        // core.
        ProcessState().lastZoom = kZoomNone;
        core = std::make_unique<CViewerCore>(ViewerServices{&dealer, nullptr, &settings, &clock});
        ListParams params({});
        core->Initialize(&view, &browser, &params);
    }
    // Teardown runs while the fakes the core was given are still alive; members are destroyed
    // after this body.
    ~FontFixture() override { core->Teardown(); }

    fs::path Fonts() const { return platform::Environment::Current().Fonts(); }
    // Every read first has the core classify the content as a document, then hands it the bytes
    // through a PieceReader. The return value is 0 in every test that expects the document to
    // read.
    int32_t Read(const std::vector<uint8_t>& bytes)
    {
        EXPECT_EQ(core->DecideContent("application/x-velmora", "https://h/a.mtd", 1), kDownloadKindDocument);
        PieceReader reader{&bytes, 0, 211};
        return core->ReadDownload(&PieceReader::Read, &reader);
    }
    std::vector<std::string> FontFolder() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With an error_code a missing folder gives no entries instead of throwing, so "empty"
        // also covers a folder that was never made.
        for (const auto& entry : fs::directory_iterator(Fonts(), error))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

} // namespace

// Each name has a path part, a control character, a leading dot, a non-font extension or a
// trailing extension after ".ttf". The document must still read its one page while the font is
// refused, nothing is written to the folder or beside it, and the file creator itself answers
// EINVAL.
TEST_F(FontFixture, HostileNamesNameNoFile)
{
    const std::vector<uint8_t> notUsed(64, 7);
    for (const char* name : {"../escape.ttf", "/tmp/absolute.ttf", "sub/dir.ttf", "new\nline.ttf", ".hidden.ttf",
                             "script.sh", "font.ttf.exe", "a\\b.ttf", "..ttf"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Read(ScoreWithFonts({PackedFont(name, "Face", notUsed)})), 0);
        EXPECT_EQ(core->Reader().PageCount(), 1);
        EXPECT_EQ(core->Fonts().State(), kFontRefused);
        EXPECT_TRUE(FontFolder().empty());
        EXPECT_FALSE(fs::exists(Fonts().parent_path() / "escape.ttf"));

        std::string path;
        int fd = -1;
        // The exclusive creator is called directly with the same name, and it must leave fd at -1
        // as well as return the error.
        EXPECT_EQ(CreateFontFileExclusive(Fonts().string(), name, path, fd), EINVAL);
        EXPECT_EQ(fd, -1);
    }
    EXPECT_TRUE(view.installedFaces.empty());
}

TEST_F(FontFixture, AnExistingFileOrLinkIsNeverReplaced)
{
    fs::create_directories(Fonts());
    const fs::path outside = environment.Root() / "precious.txt";
    testing_support::WriteFileText(outside, "keep me");
    testing_support::WriteFileText(Fonts() / "Taken.ttf", "mine");
    // A link to a file outside the folder: if the link were followed when the font is written,
    // "keep me" would be overwritten.
    fs::create_symlink(outside, Fonts() / "Link.ttf");
    const std::vector<uint8_t> font(300, 1);

    for (const char* name : {"Taken.ttf", "Link.ttf"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Read(ScoreWithFonts({PackedFont(name, "Face", font)})), 0);
        EXPECT_EQ(core->Fonts().State(), kFontRefused);
        // Creation is exclusive, so an existing name, even a link, fails with EEXIST rather than
        // being opened.
        EXPECT_EQ(core->Saving().FirstError(), EEXIST);
    }
    EXPECT_EQ(testing_support::ReadFileText(Fonts() / "Taken.ttf"), "mine");
    EXPECT_EQ(testing_support::ReadFileText(outside), "keep me");
    // The link itself is left in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(Fonts() / "Link.ttf"));

    // The failure is told with the file error of string 73.
    core->OfferFonts();
    EXPECT_EQ(view.fileErrors, std::vector<unsigned>{platform::kIdsFontFailed});
}

// The real data is 1000 bytes, but the announced size is one past the cap, so the font is turned
// down on its announcement without being unpacked. Unlike a refused name, this leaves the state at
// kFontBroken.
TEST_F(FontFixture, AFontAnnouncingMoreThanTheCapIsNotUnpacked)
{
    PackedFont record{"Huge.ttf", "Huge", std::vector<uint8_t>(1000, 3)};
    record.packing.overrideSize = true;
    record.packing.announcedSize = kMaxEmbeddedFontBytes + 1;
    // The document itself still reads: only the font fails.
    ASSERT_EQ(Read(ScoreWithFonts({record})), 0);
    EXPECT_EQ(core->Reader().PageCount(), 1);
    EXPECT_EQ(core->Fonts().State(), kFontBroken);
    EXPECT_TRUE(FontFolder().empty());
    EXPECT_TRUE(view.installedFaces.empty());
}

TEST_F(FontFixture, WhatIsNoFontIsRefusedAndRemoved)
{
    std::vector<uint8_t> text(4000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("not a font at all "[i % 18]);
    ASSERT_EQ(Read(ScoreWithFonts({PackedFont("Fake.ttf", "Fake", text)})), 0);
    // The face did reach the view, so the refusal comes when the font system rejects the file, and
    // the file is then deleted.
    EXPECT_EQ(view.installedFaces, std::vector<std::string>{"Fake"});
    EXPECT_EQ(core->Fonts().State(), kFontRefused);
    EXPECT_TRUE(FontFolder().empty());
    core->OfferFonts();
    // This failure comes through messages, whereas the existing-file case came through fileErrors.
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsFontFailed});
}

TEST_F(FontFixture, FlaggedOrOtherKindsAreNotInstalled)
{
    const std::vector<uint8_t> font(100, 9);
    // Kind 1 is skipped without touching the font state, which stays kFontNone.
    PackedFont otherKind{"Other.ttf", "Other", font, 1};
    ASSERT_EQ(Read(ScoreWithFonts({otherKind})), 0);
    EXPECT_EQ(core->Fonts().State(), kFontNone);
    PackedFont flagged{"Flagged.ttf", "Flagged", font, 0, 1};
    ASSERT_EQ(Read(ScoreWithFonts({flagged})), 0);
    EXPECT_EQ(core->Fonts().State(), kFontRefused);
    EXPECT_TRUE(FontFolder().empty());
    // A flagged record is refused before any file is made, so the last file is just the bare name,
    // not a path in the folder.
    EXPECT_EQ(core->Fonts().LastFile().Value(), "Flagged.ttf");
}

TEST_F(FontFixture, ARealFontIsInstalledAndFound)
{
    const std::vector<uint8_t> font = ReadBytes(ProgramFont());
    ASSERT_GT(font.size(), 1000u) << ProgramFont();
    ASSERT_EQ(Read(ScoreWithFonts({PackedFont("Zeph.ttf", "Zeph", font)})), 0);
    EXPECT_EQ(core->Fonts().State(), kFontInstalled);
    const fs::path installed = Fonts() / "Zeph.ttf";
    // After a successful install the last file is the full path in the fonts folder.
    EXPECT_EQ(core->Fonts().LastFile().Value(), installed.string());
    EXPECT_EQ(ReadBytes(installed), font);
    EXPECT_TRUE(platform::gfx::FontFamilyExists("Zeph"));

    core->OfferFonts();
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsOneFontInstalled});
    // Offering the fonts reports the install without changing the state.
    EXPECT_EQ(core->Fonts().State(), kFontInstalled);
}

TEST_F(FontFixture, AFontRequestReplyInstallsItsFonts)
{
    const std::vector<uint8_t> font = ReadBytes(ProgramFont());
    ASSERT_FALSE(font.empty());
    // A reply container: the text chunk ahead of the font is passed over and only the font chunk
    // is acted on.
    auto reply = mtdwriter::WriteContainer(
        {}, {mtdwriter::Chunk::Text("ICMT", "skipped"), FontChunk(PackedFont("Zeph.ttf", "Zeph", font))});
    // Setting the kind makes the core treat this download as the font reply; once it has read it,
    // the kind returns to kRequestNone.
    core->Requests().SetKind(kRequestFontDownload);
    EXPECT_EQ(core->DecideContent("application/x-velmora", "https://h/fonts.mtd", 3), kDownloadKindDocument);
    PieceReader reader{&reply, 0, 1000};
    EXPECT_EQ(core->ReadDownload(&PieceReader::Read, &reader), 0);
    EXPECT_EQ(core->Requests().Kind(), kRequestNone);
    EXPECT_EQ(core->Fonts().State(), kFontInstalled);
    EXPECT_EQ(ReadBytes(Fonts() / "Zeph.ttf"), font);
}

namespace {

// A core with its own dealer side in a folder of its own: the fonts an
// earlier test installed went with that test's folder, and what this one
// installs and sets goes with its own, whether it ends early or not.
struct FontRequest : ::testing::Test {
    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    // Dealer, shop host and product parameters, so the core can build the dealer's font and
    // sign-in addresses.
    ListParams params{{{"DLR", "velmora"}, {"POP", "shop.example"}, {"PPN", "P-1"}}};
    std::unique_ptr<CViewerCore> core;

    FontRequest()
    {
        // The settings path and the dealer state are reset on the way in and out, so neither leaks
        // between tests even when one ends early.
        common::ReleaseSettingsIniPath();
        ResetDealerProcess();
        view.realFonts = true;
        ProcessState().lastZoom = kZoomNone;
        // No dealer is passed in; this core uses the dealer side the process sets up.
        core = std::make_unique<CViewerCore>(ViewerServices{nullptr, nullptr, &settings, &clock});
    }
    ~FontRequest() override
    {
        core->Teardown();
        core.reset();
        ResetDealerProcess();
        common::ReleaseSettingsIniPath();
    }
};

} // namespace

TEST_F(FontRequest, AMissingFontIsOfferedFetchedFromTheDealerAndInstalled)
{
    // If the face already exists nothing is missing, so no offer would be made and the test could
    // not run its course.
    if (platform::gfx::FontFamilyExists("Zeph"))
        GTEST_SKIP() << "this system has the face already";
    const std::vector<uint8_t> font = ReadBytes(ProgramFont());
    ASSERT_FALSE(font.empty()) << ProgramFont();
    CViewerCore& core = *this->core;
    // Initialize runs here, after the skip, rather than in the fixture.
    core.Initialize(&view, &browser, &params);

    // A document whose text face is to be checked, and which this system lacks.
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(1, true);
    mtdwriter::FontSpec zeph;
    zeph.face = "Zeph";
    zeph.charset = 0x40;
    spec.fonts.push_back(zeph);
    const auto document = mtdwriter::WriteScoreFile(spec);
    ASSERT_EQ(core.DecideContent("application/x-velmora", "https://shop.example/a.mtd", 1), kDownloadKindDocument);
    PieceReader documentReader{&document, 0, 300};
    ASSERT_EQ(core.ReadDownload(&PieceReader::Read, &documentReader), 0);
    // Finishing the document and then handling VM_DOCINFO is what finds the missing faces and
    // makes the offer.
    core.OnDocumentDone(false, 0);
    core.OnDocumentInfo();

    // Offered (Yes), asked of the dealer with the missing faces as ECO (the
    // example's notation face is missing here too).
    EXPECT_EQ(view.questions, std::vector<unsigned>{0});
    // One download so far: the font request to the dealer.
    ASSERT_EQ(browser.downloads.size(), 1u);
    EXPECT_TRUE(browser.downloads[0].first.starts_with("https://shop.example/commerce/getfont.asp?"));
    EXPECT_NE(browser.downloads[0].first.find("&ECO=Cantrel!Zeph&"), std::string::npos) << browser.downloads[0].first;
    EXPECT_EQ(core.Requests().Kind(), kRequestFonts);

    // The reply names the font's download, which VM_DOCINFO starts.
    EXPECT_TRUE(core.ParseReply("DWN=https://shop.example/fonts/zeph.mtd\n"));
    EXPECT_EQ(core.Requests().Kind(), kRequestFontDownload);
    EXPECT_TRUE(core.InDownloadMode()); // caches are asked for the newest copy
    core.OnDocumentInfo();
    ASSERT_EQ(browser.downloads.size(), 2u);
    EXPECT_EQ(browser.downloads[1],
              (std::pair<std::string, int32_t>{"https://shop.example/fonts/zeph.mtd", kDownloadModeDocument}));

    // The reply carries just the font chunk.
    const auto reply = mtdwriter::WriteContainer({}, {FontChunk(PackedFont("Zeph.ttf", "Zeph", font))});
    ASSERT_EQ(core.DecideContent("application/x-velmora", "https://shop.example/fonts/zeph.mtd", 1),
              kDownloadKindDocument);
    PieceReader replyReader{&reply, 0, 4096};
    ASSERT_EQ(core.ReadDownload(&PieceReader::Read, &replyReader), 0);
    // Reading the reply completes the request, and the font is installed at once.
    EXPECT_EQ(core.Requests().Kind(), kRequestNone);
    EXPECT_EQ(core.Fonts().State(), kFontInstalled);
    core.OnDocumentDone(false, 0);
    // The reply's DWN made sign-in due: VM_DOCINFO asks for it first.
    core.OnDocumentInfo();
    ASSERT_EQ(browser.downloads.size(), 3u);
    EXPECT_TRUE(browser.downloads[2].first.starts_with("https://shop.example/commerce/mtdlogin.asp?"));
    // VM_FONTS then tells of the installation.
    core.OfferFonts();
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsOneFontInstalled});
    EXPECT_EQ(view.installedFaces, std::vector<std::string>{"Zeph"});
    EXPECT_TRUE(platform::gfx::FontFamilyExists("Zeph"));
    EXPECT_EQ(core.Reader().PageCount(), 1); // the document stays as it was
    EXPECT_EQ(core.Fonts().State(), kFontInstalled);
}
