// The program's own print job: its load checks, the print options' store,
// placement, and every result code of a job.
#include "app/printing/web_print.h"
#include "common/settings.h"

#include "support/pdf_tools.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"
#include "tools/writer/demo_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using playback::OptionsProfile;

using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::kMtdOk;

namespace {

using app::PrintDialogOutcome;
using app::PrintSettings;

// A default that no stored option uses, so GetInt can tell an option removed from the profile
// apart from one stored as 0 or 1.
constexpr int kMissing = -7;

// RunPrintDialog counts calls, can throw, lets a test change the settings and returns the outcome
// set up beforehand. PrintOnPrinter records the job and then either returns a fixed code or
// renders the job into a real PDF.
class FakeHost : public app::WebPrintHost {
public:
    PrintDialogOutcome RunPrintDialog(PrintSettings& settings) override
    {
        ++dialogs;
        if (throwInDialog)
            throw std::runtime_error("dialog");
        if (chooseOptions)
            chooseOptions(settings);
        return outcome;
    }
    int PrintOnPrinter(const MtdFile& document, const app::PrintJob& job, const PrintSettings&) override
    {
        // Stored before anything can fail, so a test can read the job even from a failed print.
        lastJob = job;
        if (printResult >= 0)
            return printResult;
        return app::PrintJobToPdfFile(document, job, pdf.string());
    }

    PrintDialogOutcome outcome;
    std::function<void(PrintSettings&)> chooseOptions;
    bool throwInDialog = false;
    int printResult = -1; // -1: print to `pdf`
    std::filesystem::path pdf;
    app::PrintJob lastJob;
    int dialogs = 0;
};

class WebPrintTest : public ::testing::Test {
protected:
    // Every test starts from a dialog that answers OK with a printer and a range ending at page 2,
    // and it writes its PDF under the temporary root.
    WebPrintTest()
    {
        host.pdf = env.Root() / "web.pdf";
        host.outcome.kind = PrintDialogOutcome::kOk;
        host.outcome.hasPrinter = true;
        host.outcome.toPage = 2;
    }
    // name lets one test keep two score files side by side in the same root.
    std::filesystem::path WriteScore(const std::vector<uint8_t>& bytes, const char* name = "piece.mtd")
    {
        const std::filesystem::path path = env.Root() / name;
        mtdwriter::WriteFileBytes(path.string(), bytes);
        return path;
    }
    // The INAM entry is what Load exposes as Settings().title.
    std::vector<uint8_t> Score(int pages)
    {
        mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(pages, false);
        spec.info = {{"INAM", "Library Piece"}};
        return mtdwriter::WriteScoreFile(spec);
    }
    testing_support::TempEnvironment env;
    OptionsProfile profile;
    FakeHost host;
};

TEST_F(WebPrintTest, DamagedFilesAreRefusedBeforeParsing)
{
    const std::vector<uint8_t> good = Score(2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each damaged copy breaks one check. The copies are too short, have byte 3 of the magic
    // changed, have a size field (bytes 4 to 7, going by the cases) larger than the file or at its
    // top value, or are cut in half.
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 255);
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = 'Q';
    std::vector<uint8_t> lyingSize = good;
    lyingSize[4] = static_cast<uint8_t>(lyingSize[4] + 1);
    lyingSize[5] = 0xFF;
    std::vector<uint8_t> zeroSize = good;
    std::fill(zeroSize.begin() + 4, zeroSize.begin() + 8, 0xFF); // 0xFFFFFFFF + 8 wraps on 32 bits only
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Case cases[] = {
        {"255 bytes", shortFile}, {"not RIFF", wrongMagic}, {"size beyond the file", lyingSize},
        {"size field at its top", zeroSize}, {"cut in half", truncated},
    };
    for (const Case& c : cases) {
        app::WebPrint print(host, profile);
        // A refused file leaves nothing loaded, and Print then returns kPrintNoScore.
        EXPECT_FALSE(print.Load(WriteScore(c.bytes))) << c.name;
        EXPECT_FALSE(print.IsLoaded()) << c.name;
        EXPECT_EQ(print.Print(), app::kPrintNoScore) << c.name;
    }
    app::WebPrint print(host, profile);
    // A missing file, a folder and an empty path are each refused.
    EXPECT_FALSE(print.Load(env.Root() / "missing.mtd"));
    EXPECT_FALSE(print.Load(env.Root())) << "a folder";
    EXPECT_FALSE(print.Load(""));
    ASSERT_TRUE(print.Load(WriteScore(good)));
    // The good file loads with its page count and title, and loading opens no dialog.
    EXPECT_EQ(print.Settings().pageCount, 2);
    EXPECT_EQ(print.Settings().title, "Library Piece");
    EXPECT_EQ(host.dialogs, 0);
}

TEST_F(WebPrintTest, AJobPrintsCoverAndPagesAndStoresNonDefaultOptions)
{
    app::WebPrint print(host, profile);
    ASSERT_TRUE(print.Load(WriteScore(Score(2))));
    host.outcome.copies = 2;
    host.chooseOptions = [](PrintSettings& settings) {
        settings.ignoreBorders = true;
        settings.titleAboveEveryPage = true;
        settings.coverEachCopy = true;
        settings.enhancedGraphics = false;
        settings.noPrinterChosen = false;
        settings.hasChosenPrinter = true;
        settings.chosenPrinter = "Office Laser";
    };
    EXPECT_EQ(print.Print(), app::kPrintDone);
    // Two copies with a cover for each give two passes of a cover plus two pages: 2 × 3 = 6 PDF
    // pages.
    EXPECT_EQ(testing_support::PdfPageCount(host.pdf), 2 * 3) << "two passes, each with its cover";
    // Options that differ from their defaults are stored as 1 or 0. kExpand, left alone, stays
    // absent, and the chosen printer's name is stored.
    EXPECT_EQ(profile.GetInt(common::print_option_names::kIgnoreBorders, kMissing), 1);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kTitleAboveEveryPage, kMissing), 1);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kCoverEachCopy, kMissing), 1);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kEnhancedGraphics, kMissing), 0);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kExpand, kMissing), kMissing);
    EXPECT_EQ(profile.GetString(common::print_option_names::kPreferredPrinter), "Office Laser");

    // The next job starts with the stored options and preselects the printer.
    app::WebPrint next(host, profile);
    ASSERT_TRUE(next.Load(WriteScore(Score(2), "next.mtd")));
    // The new job's settings start from the stored values, and the stored printer becomes the
    // preferred one.
    EXPECT_TRUE(next.Settings().ignoreBorders);
    EXPECT_FALSE(next.Settings().enhancedGraphics);
    EXPECT_TRUE(next.Settings().hasPreferredPrinter);
    EXPECT_EQ(next.Settings().preferredPrinter, "Office Laser");

    // Back to the defaults: every value goes, save those a job cannot judge.
    host.outcome.copies = 1;
    host.chooseOptions = [](PrintSettings& settings) {
        settings.ignoreBorders = false;
        settings.titleAboveEveryPage = false;
        settings.coverEachCopy = false;
        settings.enhancedGraphics = true;
        settings.noPrinterChosen = true;
    };
    EXPECT_EQ(next.Print(), app::kPrintDone);
    // Options back at their defaults are removed from the profile. kCoverEachCopy stays at 1
    // because with one copy it changes nothing, and noPrinterChosen stores an empty preferred
    // printer.
    EXPECT_EQ(profile.GetInt(common::print_option_names::kIgnoreBorders, kMissing), kMissing);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kTitleAboveEveryPage, kMissing), kMissing);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kEnhancedGraphics, kMissing), kMissing);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kCoverEachCopy, kMissing), 1)
        << "one copy: the option is not judged";
    EXPECT_EQ(profile.GetString(common::print_option_names::kPreferredPrinter), "") << "no printer chosen";
}

TEST_F(WebPrintTest, OnlyAJobThatPrintedStoresAnything)
{
    const std::filesystem::path score = WriteScore(Score(2));
    // expand is set in every dialog, but none of these jobs prints, so kExpand never appears in
    // the profile.
    host.chooseOptions = [](PrintSettings& settings) { settings.expand = true; };
    for (int failure : {app::kPrintFailed, app::kPrintStartDocFailed, app::kPrintEndPageFailed}) {
        app::WebPrint print(host, profile);
        ASSERT_TRUE(print.Load(score));
        // The fixed code makes PrintOnPrinter fail without writing. host is shared, so the last
        // code is still set when the cancelled job runs, and that job ends at its dialog.
        host.printResult = failure;
        EXPECT_EQ(print.Print(), failure);
        EXPECT_EQ(profile.GetInt(common::print_option_names::kExpand, kMissing), kMissing) << failure;
    }
    host.outcome.kind = PrintDialogOutcome::kCancelled;
    app::WebPrint cancelled(host, profile);
    ASSERT_TRUE(cancelled.Load(score));
    EXPECT_EQ(cancelled.Print(), app::kPrintBusyOrCancelled);
    EXPECT_EQ(profile.GetInt(common::print_option_names::kExpand, kMissing), kMissing);
}

TEST_F(WebPrintTest, DialogOutcomesGiveTheirResultCodes)
{
    const std::filesystem::path score = WriteScore(Score(2));
    struct Case {
        PrintDialogOutcome::Kind kind;
        unsigned extendedError;
        bool hasPrinter;
        bool throws;
        int result;
    };
    // A failed dialog with kDialogGeneralError counts as no printer, and any other extended error
    // as a plain failure. A dialog that throws becomes kPrintNoPrinter rather than passing the
    // exception on.
    const Case cases[] = {
        {PrintDialogOutcome::kCancelled, 0, false, false, app::kPrintBusyOrCancelled},
        {PrintDialogOutcome::kFailed, app::kDialogGeneralError, false, false, app::kPrintNoPrinter},
        {PrintDialogOutcome::kFailed, 0x1003, false, false, app::kPrintFailed},
        {PrintDialogOutcome::kOk, 0, true, true, app::kPrintNoPrinter},
        {PrintDialogOutcome::kOk, 0, true, false, app::kPrintDone},
    };
    for (const Case& c : cases) {
        app::WebPrint print(host, profile);
        ASSERT_TRUE(print.Load(score));
        host.outcome.kind = c.kind;
        host.outcome.extendedError = c.extendedError;
        host.outcome.hasPrinter = c.hasPrinter;
        // host is shared across cases, so each case sets every field the previous case may have
        // changed.
        host.throwInDialog = c.throws;
        EXPECT_EQ(print.Print(), c.result) << c.kind << " " << c.extendedError;
    }
    // OK without a printer: the user is told to choose one.
    testing_support::ScriptedPrompt prompt;
    // The scripted prompt expects this text and answers OK. An OK dialog without a printer gives
    // kPrintNoPrinter.
    prompt.Expect("Please choose a printer.", common::kIdOk);
    app::WebPrint print(host, profile);
    ASSERT_TRUE(print.Load(score));
    host.throwInDialog = false;
    host.outcome.kind = PrintDialogOutcome::kOk;
    host.outcome.hasPrinter = false;
    EXPECT_EQ(print.Print(), app::kPrintNoPrinter);
}

TEST_F(WebPrintTest, OneJobAtATime)
{
    const std::filesystem::path score = WriteScore(Score(2));
    app::WebPrint outer(host, profile), inner(host, profile);
    ASSERT_TRUE(outer.Load(score));
    ASSERT_TRUE(inner.Load(score));
    int innerResult = -1;
    bool nested = false;
    // inner.Print runs from inside outer's dialog and is refused as busy while outer's job lasts.
    // nested keeps the callback from printing again when inner prints on its own afterwards.
    host.chooseOptions = [&](PrintSettings&) {
        if (!nested) {
            nested = true;
            innerResult = inner.Print(); // from the dialog's message loop
        }
    };
    EXPECT_EQ(outer.Print(), app::kPrintDone);
    EXPECT_EQ(innerResult, app::kPrintBusyOrCancelled);
    EXPECT_EQ(inner.Print(), app::kPrintDone) << "free again afterwards";
}

TEST_F(WebPrintTest, DriverCopiesBecomePassesAndTheRangeIsTheDialogs)
{
    app::WebPrint print(host, profile);
    ASSERT_TRUE(print.Load(WriteScore(Score(3))));
    // A fixed kPrintDone skips the PDF, so only the recorded job matters here.
    host.printResult = app::kPrintDone;
    host.outcome.copies = 1;
    host.outcome.driverCopies = 2;
    host.outcome.fromPage = 2;
    host.outcome.toPage = 3;
    EXPECT_EQ(print.Print(), app::kPrintDone);
    // The driver's copies become the job's passes (2). The dialog's 1-based range, 2 to 3, becomes
    // 0-based pages 1 to 2.
    EXPECT_EQ(host.lastJob.copies, 2);
    EXPECT_EQ(host.lastJob.firstPage, 1);
    EXPECT_EQ(host.lastJob.lastPage, 2);
    EXPECT_TRUE(host.lastJob.coverPage);
    EXPECT_TRUE(host.lastJob.stopOnDamagedPage);
    // 3 copies, cover once: at the start of the first pass only.
    std::vector<app::PrintedSheet> sheets = app::PlanSheets([&] {
        app::PrintJob job = host.lastJob;
        job.copies = 3;
        return job;
    }());
    EXPECT_EQ(std::count_if(sheets.begin(), sheets.end(), [](const app::PrintedSheet& s) { return s.pageIndex < 0; }), 1);
}

TEST(PrintSettingsTest, PagewisePlacementsAlternateSides)
{
    mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(2, false);
    spec.pageWidth = 7920;
    spec.pageHeight = 12240;
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile score;
    ASSERT_EQ(score.Read(ReadFromMemorySource, &source), kMtdOk);
    testing_support::TempEnvironment env;
    PrintSettings settings;
    settings.Load(score, OptionsProfile());
    settings.ignoreBorders = true;
    const app::PaperMetrics paper = app::PaperMetrics::WithMargin(app::kLetterWidth, app::kLetterHeight, 0);
    // A page 7920 twips wide on letter paper with no margin leaves 12240 − 7920 = 4320 twips of
    // slack.
    const int32_t slack = 12240 - 7920;
    struct Case {
        int horizontal;
        int32_t even, odd;
    };
    // Centre shifts the page by half the slack (−2160), right by all of it and left by none. The
    // pagewise modes alternate: right-left puts even pages right and odd pages left, and
    // left-right does the reverse.
    const Case cases[] = {
        {app::kPlaceCentre, -slack / 2, -slack / 2},
        {app::kPlaceRight, -slack, -slack},
        {app::kPlaceLeft, 0, 0},
        {app::kPlacePagewiseRightLeft, -slack, 0},
        {app::kPlacePagewiseLeftRight, 0, -slack},
    };
    for (const Case& c : cases) {
        settings.horizontal = c.horizontal;
        // ComputePlacement runs after each change of horizontal and before GetPageOffset reads the
        // result.
        settings.ComputePlacement(paper);
        EXPECT_EQ(settings.GetPageOffset(0).first, c.even) << c.horizontal;
        EXPECT_EQ(settings.GetPageOffset(1).first, c.odd) << c.horizontal;
        // The engine places the pages the same way.
        app::PrintJob job = settings.MakeJob(0);
        // PlacePage's shiftX is the negated offset: for centre, an offset of −2160 gives a shiftX
        // of 2160.
        EXPECT_EQ(-app::PlacePage(score, paper, job, false, 0).shiftX, c.even) << c.horizontal;
        EXPECT_EQ(-app::PlacePage(score, paper, job, false, 1).shiftX, c.odd) << c.horizontal;
    }
}

} // namespace
