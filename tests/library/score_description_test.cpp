// Library records read from a score's description alone (page table, page
// size, fonts, piece information; the pages passed over) against the whole
// read they stand in for: the same record for every good file, the same
// refusal for a damaged container, and a file whose pages do not unpack
// admitted, to be refused when it is opened.
#include "library/music_manager_model.h"
#include "library/score_file_check.h"

#include "library_scores.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

using library::CFileStoreInfo;
using library::MusicManagerModel;
using library::ReadScoreFileDescription;
using library::ValidateScoreFile;
using library::kPageTableTrialFlag;
using library::kRecordNotAScore;

using score::FontAvailability;
using score::MakeTag;
using score::MtdFile;
using score::kPageTableRefused;

namespace {

namespace fs = std::filesystem;
using namespace library_test;

class AnyFace : public FontAvailability {
public:
    bool IsUsable(const char*) override { return true; }
    bool AddInstalled(const char*) override { return true; }
};

// The record as the scan made it while it read every file whole: the
// reader's verdict, then the first page, then the product number.
int RecordFromWholeRead(const fs::path& path, std::unique_ptr<CFileStoreInfo>* record)
{
    record->reset();
    AnyFace faces;
    MtdFile score;
    score.SetFontAvailability(&faces);
    if (!ValidateScoreFile(score, path))
        return kRecordNotAScore;
    if (!score.GetPage(0))
        return 0;
    auto made = std::make_unique<CFileStoreInfo>();
    if (!made->FillFromScore(&score, path.string()))
        return kRecordNotAScore;
    *record = std::move(made);
    return 0;
}

std::string Describe(const CFileStoreInfo* r)
{
    if (!r)
        return "(no record)";
    std::ostringstream text;
    text << r->Path << '|' << r->Dealer << '|' << r->Title << '|' << r->Performer << '|' << r->Composer << '|'
         << r->for_ << '|' << r->style << '|' << r->ins << '|' << r->Key << '|' << r->PPN << '|' << r->Licensee
         << '|' << r->LicenseeID << '|' << r->Frn << '|' << r->Pages << '|' << r->ton << '|' << r->Default << '|'
         << r->ProductType << '|' << r->ProductStatus;
    return text.str();
}

mtdwriter::ScoreSpec Bought(mtdwriter::ScoreSpec spec)
{
    return WithInfo(std::move(spec), Purchased("AB1234567_U2", "C42"));
}

// The bytes of `spec` cut after `keep` bytes, the container size made to
// agree, so that only the chunk walk can find the cut.
mtdwriter::ScoreSpec CutInside(mtdwriter::ScoreSpec spec, double fraction)
{
    const size_t size = mtdwriter::WriteScoreFile(spec).size();
    const auto keep = static_cast<size_t>(static_cast<double>(size) * fraction);
    spec.damage.truncateTo = keep;
    spec.damage.containerSize = static_cast<uint32_t>(keep - 8);
    return spec;
}

// What the light read must do with a file.
enum class Expect {
    SameAsWholeRead, // the same code and the same record, or none
    PagesUnread,     // refused by the whole read for its pages, admitted here
};

struct Case {
    std::string name;
    mtdwriter::ScoreSpec spec;
    Expect expect;
    int code;         // MakeLibraryRecord's result
    bool record;      // whether a record is made
    std::optional<mtdwriter::ScoreSpec> mended; // for PagesUnread: the file as it should be; else without damage
};

std::vector<Case> Cases()
{
    using mtdwriter::ScoreSpec;
    std::vector<Case> cases;
    auto add = [&cases](std::string name, ScoreSpec spec, Expect expect, int code, bool record) {
        cases.push_back({std::move(name), std::move(spec), expect, code, record, std::nullopt});
    };
    const auto same = Expect::SameAsWholeRead;
    for (const char* sample : {"song", "trio", "piano_etude", "welcome"}) {
        add(std::string("demo ") + sample, SampleSpec(sample), same, 0, true);
        add(std::string("bought demo ") + sample, Bought(SampleSpec(sample)), same, 0, true);
    }
    ScoreSpec bigEndian = Bought(ExampleSpec(3));
    bigEndian.order = mtdwriter::ByteOrder::kRifx;
    add("big-endian container", bigEndian, same, 0, true);
    add("plain pages", Bought(mtdwriter::MakeExampleScore(2, false)), same, 0, true);
    ScoreSpec scoreData = Bought(ExampleSpec());
    scoreData.scoreData = std::vector<uint8_t>(3000, 0x41);
    scoreData.scoreDataCompressed = true;
    add("score data after the pages", scoreData, same, 0, true);
    ScoreSpec plainInfo = Bought(ExampleSpec());
    plainInfo.infoAsList = false;
    plainInfo.flags = kPageTableTrialFlag;
    add("trial score with a plain INFO chunk", plainInfo, same, 0, true);
    ScoreSpec unknown = Bought(ExampleSpec());
    unknown.extraChunks = {{3, mtdwriter::Chunk::Make("zzzz", std::vector<uint8_t>(5000, 1))}};
    add("an unknown chunk before INFO", unknown, same, 0, true);
    add("a sample piece", WithInfo(ExampleSpec(), {{"Ippn", "SS1234567"}, {"IN00", "1"}}), same, 0, true);
    add("no product number", ExampleSpec(), same, kRecordNotAScore, false);
    // An empty last chunk is no chunk: without one that follows, the pages are missing.
    add("no pages", Bought(ExampleSpec(0)), same, kRecordNotAScore, false);
    ScoreSpec noPagesThenData = Bought(ExampleSpec(0));
    noPagesThenData.scoreData = std::vector<uint8_t>(20, 1);
    add("no pages, score data after them", noPagesThenData, same, 0, false);

    ScoreSpec noSlots = Bought(ExampleSpec());
    noSlots.pageSlots = 0;
    add("pages without page-table slots", noSlots, same, kRecordNotAScore, false);
    ScoreSpec cutTable = Bought(ExampleSpec());
    cutTable.damage.mtdpSize = 2;
    add("page table cut short", cutTable, same, kRecordNotAScore, false);
    ScoreSpec newer = Bought(ExampleSpec());
    newer.majorVersion = '1';
    add("page table of a newer format", newer, same, kRecordNotAScore, false);
    ScoreSpec refused = Bought(ExampleSpec());
    refused.flags = kPageTableRefused;
    add("page table refusing the reader", refused, same, kRecordNotAScore, false);
    ScoreSpec noTable = Bought(ExampleSpec());
    noTable.damage.omitChunks = {"mtdp"};
    add("no page table", noTable, same, kRecordNotAScore, false);
    ScoreSpec infoTooLong = Bought(ExampleSpec());
    infoTooLong.damage.chunkSizes = {{"INFO", 0x7FFFFF}};
    add("INFO reaching past the container", infoTooLong, same, kRecordNotAScore, false);
    ScoreSpec infoStray = Bought(ExampleSpec());
    infoStray.damage.infoTrailer = {'I', 'N', 'A', 'M', 0xFF, 0xFF, 0xFF, 0x7F};
    add("INFO ending in a damaged entry", infoStray, same, kRecordNotAScore, false);
    ScoreSpec badFonts = Bought(ExampleSpec());
    badFonts.damage.fontRecordSize = 7;
    add("font records of another size", badFonts, same, kRecordNotAScore, false);
    ScoreSpec truncated = Bought(ExampleSpec());
    truncated.damage.truncateTo = 400;
    add("truncated file", truncated, same, kRecordNotAScore, false);
    add("truncated inside the pages, container size to match", CutInside(Bought(ExampleSpec(3)), 0.7), same,
        kRecordNotAScore, false);
    add("truncated inside the piece information, container size to match", CutInside(Bought(ExampleSpec()), 0.2),
        same, kRecordNotAScore, false);
    ScoreSpec noPagesChunk = Bought(ExampleSpec());
    noPagesChunk.damage.omitChunks = {"mtdP"};
    add("no pages chunk", noPagesChunk, same, kRecordNotAScore, false);

    ScoreSpec emptyMember = Bought(ExampleSpec());
    emptyMember.damage.announcedPageSize = 0;
    add("pages announcing no bytes", emptyMember, Expect::PagesUnread, 0, true);
    ScoreSpec longMember = Bought(ExampleSpec());
    longMember.damage.announcedPageSize = 60000;
    add("pages announcing more than they hold", longMember, Expect::PagesUnread, 0, true);
    ScoreSpec noEnd = Bought(ExampleSpec());
    noEnd.damage.noEndCode = true;
    add("pages without the end code", noEnd, Expect::PagesUnread, 0, true);
    ScoreSpec moreThanSlots = Bought(ExampleSpec(3));
    moreThanSlots.pageSlots = 2;
    add("more pages than page-table slots", moreThanSlots, Expect::PagesUnread, 0, true);
    ScoreSpec fitting = moreThanSlots;
    fitting.pages.resize(2);
    cases.back().mended = fitting;
    return cases;
}

TEST(ScoreDescriptionTest, RecordsMatchTheWholeReadOrAdmitUnreadPageDamage)
{
    testing_support::TempEnvironment environment;
    MusicManagerModel model;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = environment.Root() / "piece.mtd";
        WriteScore(path, c.spec);

        std::unique_ptr<CFileStoreInfo> light;
        EXPECT_EQ(model.MakeLibraryRecord(path, &light), c.code);
        EXPECT_EQ(light != nullptr, c.record);
        std::unique_ptr<CFileStoreInfo> whole;
        const int wholeCode = RecordFromWholeRead(path, &whole);
        if (c.expect == Expect::SameAsWholeRead) {
            EXPECT_EQ(wholeCode, c.code);
            EXPECT_EQ(Describe(light.get()), Describe(whole.get()));
            continue;
        }
        // The whole read refuses the file for its pages; the light read makes
        // the record the file would have with pages that unpack.
        EXPECT_EQ(wholeCode, kRecordNotAScore);
        mtdwriter::ScoreSpec mended = c.spec;
        mended.damage = mtdwriter::Damage();
        if (c.mended)
            mended = *c.mended;
        WriteScore(path, mended);
        ASSERT_EQ(RecordFromWholeRead(path, &whole), 0);
        EXPECT_EQ(Describe(light.get()), Describe(whole.get()));
    }
}

TEST(ScoreDescriptionTest, ALongScoreIsDescribedWithoutItsPages)
{
    // Pages of noise, far larger than the description: their record comes
    // from the description, and no page is stored.
    testing_support::TempEnvironment environment;
    auto spec = Bought(ExampleSpec(1));
    spec.pages = {{std::vector<uint8_t>(600000, 0x5A), false}, {std::vector<uint8_t>(600000, 0xA5), false}};
    const fs::path path = environment.Root() / "long.mtd";
    WriteScore(path, spec);

    MtdFile score;
    AnyFace faces;
    score.SetFontAvailability(&faces);
    bool firstPage = false;
    ASSERT_TRUE(ReadScoreFileDescription(score, path, &firstPage));
    EXPECT_TRUE(firstPage);
    EXPECT_EQ(score.PageCount(), 0) << "no page is stored";
    EXPECT_EQ(score.PageSlotCount(), 2);
    ASSERT_NE(score.GetInfo(MakeTag("Ippn")), nullptr);
    EXPECT_STREQ(score.GetInfo(MakeTag("Ippn")), "AB1234567_U2");

    // Nothing to read: refused, without a first page.
    for (const fs::path& refused : {fs::path(), environment.Root() / "missing.mtd", environment.Root()}) {
        firstPage = true;
        EXPECT_FALSE(ReadScoreFileDescription(score, refused, &firstPage)) << refused;
        EXPECT_FALSE(firstPage) << refused;
    }
}

} // namespace
