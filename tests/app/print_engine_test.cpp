// The print engine: sheets of a job, placement on the paper, whole jobs
// printed to PDF and read back, the job's result codes, and printing from
// the command line.
#include "app/options/app_options.h"
#include "app/desktop/command_line.h"
#include "app/command_line_print.h"
#include "app/printing/pdf_print_surface.h"
#include "app/printing/print_engine.h"
#include "app/view_print_job.h"

#include "platform/file_access.h"
#include "platform/resources.h"
#include "score/document/mtdfile.h"
#include "support/brevilon_program.h"
#include "support/pdf_tools.h"
#include "support/program_fonts_setup.h"
#include "support/temp_environment.h"
#include "tools/writer/demo_page.h"
#include "tools/writer/sample_pages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::kMtdOk;

namespace {

using app::PaperMetrics;
using app::PrintedSheet;
using app::PrintJob;
using testing_support::PdfPageCount;
using testing_support::PdfPageSize;
using testing_support::PdfText;

// Starts from the demo score with the given page count and replaces its info with a title (INAM),
// when one is given, and an artist (IART). Passing nullptr for the title gives an untitled piece.
mtdwriter::ScoreSpec DemoSpec(int pages, const char* title = "Sunrise Waltz")
{
    mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(pages, false);
    // Clearing first means the title and artist pushed below are the only info entries the score
    // carries.
    spec.info.clear();
    if (title)
        spec.info.push_back({"INAM", title});
    spec.info.push_back({"IART", "Anna Strauss"});
    return spec;
}

// Keeps the written score bytes for as long as the Piece, alongside the MtdFile read from them.
class Piece {
public:
    explicit Piece(const mtdwriter::ScoreSpec& spec) : bytes_(mtdwriter::WriteScoreFile(spec))
    {
        MemorySource source{bytes_.data(), bytes_.size()};
        // The read is checked with EXPECT, so a spec that does not read back fails the test that
        // built it.
        EXPECT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);
    }
    explicit Piece(int pages, const char* title = "Sunrise Waltz") : Piece(DemoSpec(pages, title)) {}
    MtdFile file;

private:
    std::vector<uint8_t> bytes_;
};

// Other fields keep PrintJob's defaults. Those defaults print a cover page, as the four sheets of
// a three-page job show.
PrintJob Job(int first, int last)
{
    PrintJob job;
    job.title = "Sunrise Waltz";
    job.firstPage = first;
    job.lastPage = last;
    return job;
}

// Units are 1440 per inch (the PDF checks divide by 20 to get points), so 360 is a quarter-inch
// margin on letter paper of 12240 by 15840.
const PaperMetrics kLetter = PaperMetrics::WithMargin(app::kLetterWidth, app::kLetterHeight, 360);

// Each PrintedSheet is {copy, page}, and page -1 is a cover. One cover leads the whole job unless
// coverEachCopy puts one before every copy. A start past the first page still plans a cover here;
// first > last plans nothing, and zero copies still plans one. For example, pages 0–0 in three
// copies give cover, {0,0}, {1,0}, {2,0}.
TEST(PrintEngine, SheetsOfAJobInPrintingOrder)
{
    struct Case {
        int first, last, copies;
        bool cover, coverEachCopy;
        std::vector<PrintedSheet> sheets;
    };
    const Case cases[] = {
        {0, 1, 1, true, false, {{0, -1}, {0, 0}, {0, 1}}},
        {0, 1, 1, false, false, {{0, 0}, {0, 1}}},
        {1, 2, 1, true, false, {{0, -1}, {0, 1}, {0, 2}}},
        {0, 0, 3, true, false, {{0, -1}, {0, 0}, {1, 0}, {2, 0}}},
        {0, 0, 2, true, true, {{0, -1}, {0, 0}, {1, -1}, {1, 0}}},
        {0, 1, 2, false, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {2, 1, 1, true, false, {}},
        {0, 0, 0, false, false, {{0, 0}}},
    };
    for (const Case& c : cases) {
        PrintJob job = Job(c.first, c.last);
        job.copies = c.copies;
        job.coverPage = c.cover;
        job.coverEachCopy = c.coverEachCopy;
        EXPECT_EQ(app::PlanSheets(job), c.sheets) << c.first << "-" << c.last << " x" << c.copies;
    }
}

// Command-line pages are one-based and come back zero-based, clamped to the piece's last page.
// firstPage 0 means the whole piece, lastPage 0 means only firstPage, and a backwards range keeps
// only the first page given. For example, 9–12 of five pages gives 4–4. With no pages the call
// returns false.
TEST(PrintEngine, ViewRangeFollowsTheCommandLinesPages)
{
    struct Case {
        int firstPage, lastPage, pageCount;
        int first, last;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 4},   // the whole piece
        {3, 0, 5, 2, 2},   // one page
        {2, 4, 5, 1, 3},   // a range
        {2, 32767, 5, 1, 4}, // "2-": to the end
        {9, 12, 5, 4, 4},  // beyond the end: the last page
        {4, 2, 5, 3, 3},   // backwards: the first page given
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        ASSERT_TRUE(app::ViewPrintRange(c.firstPage, c.lastPage, c.pageCount, &first, &last));
        EXPECT_EQ(first, c.first) << c.firstPage << "-" << c.lastPage;
        EXPECT_EQ(last, c.last) << c.firstPage << "-" << c.lastPage;
    }
    int first = 0, last = 0;
    EXPECT_FALSE(app::ViewPrintRange(0, 0, 0, &first, &last)) << "nothing to print";
}

// A view job has a cover only when its range starts at page 0 and the piece has a title. With
// centerPrintJobs set to 0 the page goes to the top left corner instead.
TEST(PrintEngine, ViewJobHasACoverOnlyFromTheFirstPageOfATitledPiece)
{
    Piece titled(3), untitled(3, nullptr);
    app::AppOptions options;
    EXPECT_TRUE(app::MakeViewPrintJob(titled.file, "t", 0, 2, options, true).coverPage);
    EXPECT_FALSE(app::MakeViewPrintJob(titled.file, "t", 1, 2, options, true).coverPage);
    EXPECT_FALSE(app::MakeViewPrintJob(untitled.file, "t", 0, 2, options, true).coverPage);
    options.centerPrintJobs = 0;
    PrintJob corner = app::MakeViewPrintJob(titled.file, "t", 0, 2, options, true);
    EXPECT_EQ(corner.horizontal, app::kPlaceLeft);
    EXPECT_EQ(corner.vertical, app::kPlaceTop);
}

// The half-letter page leaves 12240 − 7920 = 4320 units across and 15840 − 12240 = 3600 down, so
// centring shifts it by 2160 and 1800. The pagewise modes alternate by page index: RightLeft puts
// page 0 right and page 1 left, and LeftRight does the reverse.
TEST(PrintEngine, PlacementOnLargerPaper)
{
    // A half-letter page on letter paper with no border: fits, slack on both sides.
    mtdwriter::ScoreSpec spec = DemoSpec(2);
    spec.pageWidth = 7920;
    spec.pageHeight = 12240;
    Piece small(spec);
    const PaperMetrics paper = PaperMetrics::WithMargin(app::kLetterWidth, app::kLetterHeight, 0);
    struct Case {
        int horizontal, vertical, pageIndex;
        int32_t x, y;
    };
    const int32_t slackX = 12240 - 7920, slackY = 15840 - 12240;
    const Case cases[] = {
        {app::kPlaceCentre, app::kPlaceMiddle, 0, slackX / 2, slackY / 2},
        {app::kPlaceRight, app::kPlaceBottom, 0, slackX, slackY},
        {app::kPlaceLeft, app::kPlaceTop, 0, 0, 0},
        {app::kPlacePagewiseRightLeft, app::kPlaceTop, 0, slackX, 0},
        {app::kPlacePagewiseRightLeft, app::kPlaceTop, 1, 0, 0},
        {app::kPlacePagewiseLeftRight, app::kPlaceTop, 0, 0, 0},
        {app::kPlacePagewiseLeftRight, app::kPlaceTop, 1, slackX, 0},
    };
    for (const Case& c : cases) {
        PrintJob job = Job(0, 1);
        job.horizontal = c.horizontal;
        job.vertical = c.vertical;
        job.ignoreBorders = true;
        app::PagePlacement placement = app::PlacePage(small.file, paper, job, false, c.pageIndex);
        // Equal numerator and denominator mean a scale of 1, so only the shift varies between
        // cases.
        EXPECT_EQ(placement.numerator, placement.denominator) << "printed at full size";
        EXPECT_EQ(placement.shiftX, c.x) << c.horizontal << " page " << c.pageIndex;
        EXPECT_EQ(placement.shiftY, c.y) << c.vertical;
    }
    // Expanded, the page grows to the paper's limiting side.
    PrintJob job = Job(0, 1);
    job.ignoreBorders = true;
    // The height allows 15840 / 12240, about 1.29, and the width about 1.55, so the page grows by
    // the smaller ratio and the scale exceeds 1.
    job.expand = true;
    app::PagePlacement grown = app::PlacePage(small.file, paper, job, false, 0);
    EXPECT_GT(grown.numerator, grown.denominator);
}

// The paper is turned only for a landscape page that does not fit upright. The 10000 by 7000 page
// fits within letter's 11520 printable width, and paper that is already turned needs no turn.
TEST(PrintEngine, LandscapePagesTurnThePaperOnlyWhenTheyDoNotFit)
{
    mtdwriter::ScoreSpec wide = DemoSpec(1);
    std::swap(wide.pageWidth, wide.pageHeight);
    mtdwriter::ScoreSpec smallWide = DemoSpec(1);
    smallWide.pageWidth = 10000;
    smallWide.pageHeight = 7000;
    EXPECT_TRUE(app::JobTurnsPaper(Piece(wide).file, kLetter));
    EXPECT_FALSE(app::JobTurnsPaper(Piece(wide).file, kLetter.Turned())) << "already landscape";
    EXPECT_FALSE(app::JobTurnsPaper(Piece(smallWide).file, kLetter)) << "fits unturned";
    EXPECT_FALSE(app::JobTurnsPaper(Piece(1).file, kLetter));
}

// Every print writes the same out.pdf, so each check reads the job printed just before it.
class PrintToPdf : public ::testing::Test {
protected:
    int Print(const MtdFile& file, const PrintJob& job)
    {
        app::PdfPrintSurface pdf(Out());
        return app::RunPrintJob(file, pdf, job, platform::ResourceString);
    }
    std::filesystem::path Out() const { return env.Root() / "out.pdf"; }
    testing_support::TempEnvironment env;
};

// Four sheets are the cover plus three pages. The title and the notice appear only on the cover,
// and the footer text appears on every page but the cover. Without a cover, pages 1–2 print as two
// sheets.
TEST_F(PrintToPdf, CoverPageComesFirstAndPagesFollowInOrder)
{
    Piece piece(3);
    ASSERT_EQ(Print(piece.file, Job(0, 2)), app::kPrintDone);
    EXPECT_EQ(PdfPageCount(Out()), 4);
    const std::string cover = PdfText(Out(), 1);
    EXPECT_NE(cover.find("Sunrise Waltz"), std::string::npos) << cover;
    EXPECT_NE(cover.find("NOTICE"), std::string::npos) << "the title block's notice";
    EXPECT_EQ(PdfText(Out(), 2).find("NOTICE"), std::string::npos);
    for (int page = 2; page <= 4; ++page)
        EXPECT_NE(PdfText(Out(), page).find("velmora.example"), std::string::npos) << "footer of sheet " << page;
    EXPECT_EQ(PdfText(Out(), 1).find("velmora.example"), std::string::npos) << "the cover has no header";

    PrintJob noCover = Job(1, 2);
    noCover.coverPage = false;
    ASSERT_EQ(Print(piece.file, noCover), app::kPrintDone);
    EXPECT_EQ(PdfPageCount(Out()), 2);
}

// Text taken from a printed page holds the notation font's glyphs as their
// own characters (a clef, a sharp) or as nothing, never as U+FFFD.
TEST_F(PrintToPdf, MusicGlyphsCarryTheirTextOrNone)
{
    // The program's fonts must be installed so the notation glyphs are drawn with their own font.
    testing_support::InstallProgramFonts();
    Piece piece(2);
    ASSERT_EQ(Print(piece.file, Job(0, 1)), app::kPrintDone);
    std::string text;
    for (int page = 1; page <= PdfPageCount(Out()); ++page)
        text += PdfText(Out(), page);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
    EXPECT_NE(text.find("\xF0\x9D\x84\x9E"), std::string::npos) << "the G clef";
}

// The printable area is built by hand with deeper bottom margins, and every word on every sheet
// must lie inside it. Coordinates are in points, with half a point of tolerance.
TEST_F(PrintToPdf, TheSamplesCoverAndPagesFitThePrintableAreaOfA4)
{
    // The sample score as the build writes it: a full title block with a
    // copyright notice, whose distributor line ends the cover.
    mtdwriter::ScoreSpec spec;
    spec.fonts = mtdwriter::SampleFonts();
    spec.info = {{"INAM", "Sample \xC9tude"}, {"IART", "A. Composer"}, {"Iins", "for Piano"},
                 {"ICOP", "\xA9 2026 Velmora sample"}, {"ISRC", "Velmora Editions"}};
    for (int page = 0; page < 2; ++page)
        spec.pages.push_back({mtdwriter::MakeSamplePage(page, 5), true});
    Piece sample(spec);
    struct Sheet {
        const char* name;
        int32_t width, height;
    };
    for (const Sheet& paper : {Sheet{"A4", 11906, 16838}, Sheet{"letter", app::kLetterWidth, app::kLetterHeight}}) {
        SCOPED_TRACE(paper.name);
        // The desktop's printing keeps a deeper margin at the bottom of
        // these sheets (0.56 inch) than on the other sides (a quarter inch).
        PaperMetrics metrics;
        metrics.width = paper.width;
        metrics.height = paper.height;
        metrics.offsetX = metrics.offsetY = 360;
        metrics.printableWidth = paper.width - 720;
        // For A4 this leaves 16838 − 360 − 806 = 15672 units of printable height.
        metrics.printableHeight = paper.height - 360 - 806;
        {
            app::PdfPrintSurface pdf(Out(), metrics);
            ASSERT_EQ(app::RunPrintJob(sample.file, pdf, Job(0, 1), platform::ResourceString), app::kPrintDone);
        }
        ASSERT_EQ(PdfPageCount(Out()), 3);
        // Dividing by 20 turns units into points: the 360 margin is 18 points. On A4 the right
        // edge is (360 + 11186) / 20 = 577.3.
        const double margin = metrics.offsetX / 20.0;
        const double right = (metrics.offsetX + metrics.printableWidth) / 20.0;
        const double bottom = (metrics.offsetY + metrics.printableHeight) / 20.0;
        for (int page = 1; page <= 3; ++page) {
            const std::vector<testing_support::PdfWord> words = testing_support::PdfWords(Out(), page);
            ASSERT_FALSE(words.empty()) << page;
            for (const testing_support::PdfWord& word : words) {
                EXPECT_GE(word.left, margin - 0.5) << page << " " << word.text;
                EXPECT_GE(word.top, margin - 0.5) << page << " " << word.text;
                EXPECT_LE(word.right, right + 0.5) << page << " " << word.text;
                EXPECT_LE(word.bottom, bottom + 0.5) << page << " " << word.text;
            }
        }
        // The cover's last line is the distributor's, whole on the sheet.
        const std::vector<testing_support::PdfWord> cover = testing_support::PdfWords(Out(), 1);
        // The word lowest on the cover, found by its bottom edge.
        const auto last = std::max_element(cover.begin(), cover.end(),
                                           [](const auto& a, const auto& b) { return a.bottom < b.bottom; });
        EXPECT_EQ(last->text, "Velmora");
    }
}

// Three copies of two pages with one cover make 1 + 6 = 7 sheets, and sheet 4 is the second copy's
// first page. With a cover per copy each pass is 3 sheets, making 9, and sheet 4 is the second
// pass's cover.
TEST_F(PrintToPdf, CopiesArePassesWithTheCoverOnceOrOnEach)
{
    Piece piece(2);
    PrintJob job = Job(0, 1);
    job.copies = 3;
    ASSERT_EQ(Print(piece.file, job), app::kPrintDone);
    EXPECT_EQ(PdfPageCount(Out()), 1 + 3 * 2);
    EXPECT_EQ(PdfText(Out(), 4).find("NOTICE"), std::string::npos) << "second pass starts without a cover";
    job.coverEachCopy = true;
    ASSERT_EQ(Print(piece.file, job), app::kPrintDone);
    EXPECT_EQ(PdfPageCount(Out()), 3 * 3);
    EXPECT_NE(PdfText(Out(), 4).find("NOTICE"), std::string::npos) << "second pass starts with its cover";
}

// With no cover, sheet 1 is the piece's first page and carries no repeated title. Sheets 2 and 3
// show the title above their music only while titleAboveEveryPage is set.
TEST_F(PrintToPdf, TitleAboveEveryPageButTheFirst)
{
    Piece piece(3, "Zanzibar Nocturne");
    PrintJob job = Job(0, 2);
    job.coverPage = false;
    job.titleAboveEveryPage = true;
    ASSERT_EQ(Print(piece.file, job), app::kPrintDone);
    EXPECT_NE(PdfText(Out(), 2).find("Zanzibar Nocturne"), std::string::npos);
    EXPECT_NE(PdfText(Out(), 3).find("Zanzibar Nocturne"), std::string::npos);
    job.titleAboveEveryPage = false;
    ASSERT_EQ(Print(piece.file, job), app::kPrintDone);
    EXPECT_EQ(PdfText(Out(), 2).find("Zanzibar Nocturne"), std::string::npos);
}

// Swapping the demo page's sides makes it landscape, so all three sheets, cover included, come out
// as 792 by 612 points. The upright piece's second sheet is 612 by 792.
TEST_F(PrintToPdf, LandscapePiecesPrintOnTurnedSheets)
{
    mtdwriter::ScoreSpec spec = DemoSpec(2);
    std::swap(spec.pageWidth, spec.pageHeight);
    Piece wide(spec);
    ASSERT_EQ(Print(wide.file, Job(0, 1)), app::kPrintDone);
    ASSERT_EQ(PdfPageCount(Out()), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(PdfPageSize(Out(), page), "792 x 612") << page;
    Piece upright(1);
    ASSERT_EQ(Print(upright.file, Job(0, 0)), app::kPrintDone);
    EXPECT_EQ(PdfPageSize(Out(), 2), "612 x 792");
}

// An aborted document must leave the earlier file's contents untouched and no further entry in the
// folder. A folder given as the output cannot even begin a document.
TEST_F(PrintToPdf, AnAbortedDocumentLeavesNothingAndKeepsTheOldFile)
{
    {
        std::ofstream old(Out());
        old << "earlier";
    }
    {
        app::PdfPrintSurface pdf(Out());
        ASSERT_TRUE(pdf.BeginDocument("x"));
        ASSERT_NE(pdf.BeginPage(false), nullptr);
        pdf.AbortDocument();
    }
    std::ifstream in(Out());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(env.Root())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1 + 5) << "only the old file besides the environment's folders";

    app::PdfPrintSurface folder(env.Root());
    EXPECT_FALSE(folder.BeginDocument("x")) << "a folder is never replaced";
}

// Printing over a private file keeps it private, and over a link prints into
// the file it names; a temporary an interrupted print left there is gone.
TEST_F(PrintToPdf, PrintingOverAFileKeepsItsModeAndFollowsALink)
{
    Piece piece(1);
    const std::filesystem::path real = env.Root() / "private.pdf";
    {
        std::ofstream old(real);
        old << "earlier";
    }
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    std::filesystem::create_symlink(real, Out());
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The name a print run by process gone would have used for its temporary beside the real file.
    const std::filesystem::path stale = platform::TemporaryNameFor(real, gone, 0);
    std::ofstream(stale) << "%PDF-1.5 cut short";

    ASSERT_EQ(Print(piece.file, Job(0, 0)), app::kPrintDone);
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(PdfPageCount(real), 2);
    EXPECT_TRUE(std::filesystem::is_symlink(Out()));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

// A printer that fails (or throws) at one step.
class FailingPrinter : public app::PrintSurface {
public:
    // The step at which this printer fails; the Throws steps throw std::runtime_error instead of
    // returning failure.
    enum Step { kNone, kBeginDoc, kBeginPage, kBeginPageThrows, kEndPage, kEndPageThrows, kEndDoc };
    explicit FailingPrinter(Step step) : step_(step) {}

    PaperMetrics Paper() const override { return kLetter; }
    bool BeginDocument(const std::string&) override { return step_ != kBeginDoc; }
    platform::gfx::Surface* BeginPage(bool) override
    {
        if (step_ == kBeginPageThrows)
            throw std::runtime_error("driver");
        if (step_ == kBeginPage)
            return nullptr;
        // A real PDF surface writing to /dev/null gives the engine something to draw on.
        page_ = platform::gfx::Surface::CreatePdf("/dev/null", 612, 792);
        return page_.get();
    }
    bool EndPage() override
    {
        // Counted before failing, so pages includes an EndPage call that fails or throws.
        ++pages;
        if (step_ == kEndPageThrows)
            throw std::runtime_error("driver");
        return step_ != kEndPage;
    }
    bool EndDocument() override
    {
        ended = true;
        return step_ != kEndDoc;
    }
    void AbortDocument() override { aborted = true; }

    int pages = 0;
    bool ended = false, aborted = false;

private:
    Step step_;
    std::unique_ptr<platform::gfx::Surface> page_;
};

// A failing BeginDocument returns kPrintStartDocFailed without an abort. A failing page step,
// returned or thrown, maps to its result and aborts the document. A failing EndDocument is
// reported but not aborted. A range past the piece's pages fails with kPrintFailed before
// EndDocument is ever called.
TEST(PrintEngine, EveryFailedStepHasItsResultAndAbortsTheDocument)
{
    Piece piece(2);
    struct Case {
        FailingPrinter::Step step;
        int result;
        bool aborted;
    };
    const Case cases[] = {
        {FailingPrinter::kNone, app::kPrintDone, false},
        {FailingPrinter::kBeginDoc, app::kPrintStartDocFailed, false},
        {FailingPrinter::kBeginPage, app::kPrintStartPageFailed, true},
        {FailingPrinter::kBeginPageThrows, app::kPrintStartPageFailed, true},
        {FailingPrinter::kEndPage, app::kPrintEndPageFailed, true},
        {FailingPrinter::kEndPageThrows, app::kPrintEndPageFailed, true},
        {FailingPrinter::kEndDoc, app::kPrintEndDocFailed, false},
    };
    for (const Case& c : cases) {
        FailingPrinter printer(c.step);
        EXPECT_EQ(app::RunPrintJob(piece.file, printer, Job(0, 1), platform::ResourceString), c.result) << c.step;
        EXPECT_EQ(printer.aborted, c.aborted) << c.step;
    }
    FailingPrinter fine(FailingPrinter::kNone);
    EXPECT_EQ(app::RunPrintJob(piece.file, fine, Job(0, 2), platform::ResourceString), app::kPrintFailed)
        << "a page the piece does not have";
    EXPECT_FALSE(fine.ended);
}

TEST(PrintEngine, ADamagedPageEndsAJobThatAsksSo)
{
    mtdwriter::ScoreSpec spec = DemoSpec(2);
    // Page 1's code is replaced with bytes that make it a damaged page.
    spec.pages[1].code = {0x3F, 0x3F, 0x3F};
    Piece damaged(spec);
    PrintJob job = Job(0, 1);
    FailingPrinter lenient(FailingPrinter::kNone);
    // By default the job prints past the damaged page and still reports kPrintDone.
    EXPECT_EQ(app::RunPrintJob(damaged.file, lenient, job, platform::ResourceString), app::kPrintDone);
    job.stopOnDamagedPage = true;
    FailingPrinter strict(FailingPrinter::kNone);
    EXPECT_EQ(app::RunPrintJob(damaged.file, strict, job, platform::ResourceString), app::kPrintFailed);
    EXPECT_TRUE(strict.aborted);
}

// Runs one command line: the program name becomes argv[0], the words must parse into a print
// request, and errors is emptied before the run. Returns the print's exit code.
class CommandLinePrint : public ::testing::Test {
protected:
    int Run(std::vector<std::string> words, const app::DesktopPrinterJob& desktop = {})
    {
        words.insert(words.begin(), "Brevilon");
        // The pointers point into words, which lives until Run returns.
        std::vector<const char*> argv;
        for (const std::string& word : words)
            argv.push_back(word.c_str());
        app::PellumCommandLineInfo info;
        app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &info);
        app::CommandLinePrintRequest request;
        EXPECT_TRUE(app::GetPrintRequest(info, &request));
        errors.str("");
        return app::RunCommandLinePrint(request, errors, desktop);
    }
    // Rewrites piece.mtd on every call, so each call yields a demo score of that many pages.
    std::string Score(int pages)
    {
        const std::filesystem::path path = env.Root() / "piece.mtd";
        mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(DemoSpec(pages)));
        return path.string();
    }
    testing_support::TempEnvironment env;
    std::ostringstream errors;
};

// The output's upper-case .PDF extension still prints to PDF. "-2-3" starts past page 1, so it
// prints no cover. The slash forms are accepted too: "/-1" prints the cover and page 1.
TEST_F(CommandLinePrint, PrintsToAPdfFileWithThePageRange)
{
    const std::string score = Score(3);
    const std::filesystem::path out = env.Root() / "Printed.PDF";
    EXPECT_EQ(Run({"-pt", score, out.string()}), 0) << errors.str();
    EXPECT_EQ(PdfPageCount(out), 4) << "cover and three pages";
    EXPECT_EQ(Run({"-pt", score, out.string(), "-2-3"}), 0) << errors.str();
    EXPECT_EQ(PdfPageCount(out), 2) << "from page 2: no cover";
    EXPECT_EQ(Run({"/pt", score, out.string(), "/-1"}), 0) << errors.str();
    EXPECT_EQ(PdfPageCount(out), 2) << "cover and page 1";
}

// Every failure exits with 1: a file that is no score, a missing file, and an output folder that
// does not exist, whose error names the file. So does -pt with no output name, -p with no desktop
// printer given, and a quiet run.
TEST_F(CommandLinePrint, FailuresExitWithOneAndWriteNothing)
{
    const std::filesystem::path out = env.Root() / "none.pdf";
    const std::filesystem::path bad = env.Root() / "bad.mtd";
    {
        std::ofstream file(bad);
        file << "RIFF not a score at all";
    }
    EXPECT_EQ(Run({"-pt", bad.string(), out.string()}), 1);
    EXPECT_FALSE(errors.str().empty());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(Run({"-pt", (env.Root() / "missing.mtd").string(), out.string()}), 1);
    EXPECT_EQ(Run({"-pt", Score(1), (env.Root() / "no" / "such" / "folder.pdf").string()}), 1);
    EXPECT_NE(errors.str().find("folder.pdf"), std::string::npos) << errors.str();
    EXPECT_EQ(Run({"-pt", Score(1)}), 1) << "no printer: the default one, not here";
    EXPECT_EQ(Run({"-p", Score(1)}), 1) << "no desktop printer here";
    EXPECT_EQ(Run({"-quiet", "-pt", bad.string(), out.string()}), 1);
}

// The desktop callback receives an empty printer name for -p and the name given after -pt
// otherwise. For two pages it plans three sheets, cover included. Text the callback writes reaches
// errors, and its failure exits with 1.
TEST_F(CommandLinePrint, OtherPrintersGoToTheDesktopsPrinting)
{
    std::string asked = "unset";
    int sheets = 0;
    auto desktop = [&](const MtdFile&, const PrintJob& job, const std::string& printer, std::ostream&) {
        asked = printer;
        sheets = static_cast<int>(app::PlanSheets(job).size());
        return app::kPrintDone;
    };
    EXPECT_EQ(Run({"-p", Score(2)}, desktop), 0);
    EXPECT_EQ(asked, "") << "the default printer";
    EXPECT_EQ(sheets, 3);
    EXPECT_EQ(Run({"-pt", Score(2), "Office Laser"}, desktop), 0);
    EXPECT_EQ(asked, "Office Laser");
    auto failing = [](const MtdFile&, const PrintJob&, const std::string&, std::ostream& out) {
        out << "printer jammed";
        return app::kPrintFailed;
    };
    EXPECT_EQ(Run({"-p", Score(2)}, failing), 1);
    EXPECT_NE(errors.str().find("printer jammed"), std::string::npos);
}

} // namespace

namespace {

// Runs the program itself with no display; its exit code.
int RunBrevilonWithoutDisplay(const std::vector<std::string>& words)
{
    // The environment is copied without DISPLAY and WAYLAND_DISPLAY, so the program runs with no
    // display. A spawn that fails, or a child that does not exit normally, gives -1.
    const std::string program = testing_support::BrevilonProgram();
    std::vector<char*> argv = testing_support::SpawnArguments(program, words);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        // The prefix lengths 8 and 16 are the lengths of "DISPLAY=" and "WAYLAND_DISPLAY=".
        if (std::string_view(*variable).substr(0, 8) != "DISPLAY=" && std::string_view(*variable).substr(0, 16) != "WAYLAND_DISPLAY=")
            variables.emplace_back(*variable);
    }
    // envp points into variables, which must outlive the spawn.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two pages print as three sheets, cover included, and a missing score exits with 1.
TEST(BrevilonPrint, PrintsToAPdfFileWithoutADisplay)
{
    testing_support::TempEnvironment env;
    const std::filesystem::path score = env.Root() / "song.mtd";
    mtdwriter::WriteFileBytes(score.string(), mtdwriter::WriteScoreFile(DemoSpec(2)));
    const std::filesystem::path out = env.Root() / "song.pdf";
    ASSERT_EQ(RunBrevilonWithoutDisplay({"-pt", score.string(), out.string()}), 0);
    EXPECT_EQ(PdfPageCount(out), 3);
    EXPECT_NE(PdfText(out, 1).find("Sunrise Waltz"), std::string::npos);
    EXPECT_EQ(RunBrevilonWithoutDisplay({"-pt", (env.Root() / "none.mtd").string(), out.string()}), 1);
}

} // namespace

// The default sheet: the print system's paper names, and the locale's paper
// when the print system names none.
TEST(DefaultPaperTest, PaperNamesAndTheLocaleGiveTheSize)
{
    // Sizes are in tenths of a millimetre. Names that give zero sizes, malformed sizes or nothing
    // at all give no size, and a suffix after a comma is ignored ("Legal,Tray1").
    struct Case {
        const char* name;
        std::optional<app::PaperSize> size;
    };
    for (const Case& c : {Case{"iso_a4_210x297mm", app::PaperSize{2100, 2970}},
                          Case{"na_letter_8.5x11in", app::PaperSize{2159, 2794}}, Case{"A4", app::PaperSize{2100, 2970}},
                          Case{"letter", app::PaperSize{2159, 2794}}, Case{"Legal,Tray1", app::PaperSize{2159, 3556}},
                          Case{"iso_a5_148x210mm", app::PaperSize{1480, 2100}}, Case{"custom_max_x", std::nullopt},
                          Case{"om_small_0x0mm", std::nullopt}, Case{"", std::nullopt}, Case{"na_x_ax11in", std::nullopt}})
        EXPECT_EQ(app::PaperSizeOfName(c.name), c.size) << c.name;

    // The C locale's paper is A4; a PDF printed without a choice takes the default.
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(app::LocalePaperSize(), (app::PaperSize{2100, 2970}));
    const app::PaperMetrics pdf = app::DefaultPdfPaper();
    const app::PaperSize shared = app::DefaultPaperSize();
    // Converts tenths of a millimetre to 1440ths of an inch, rounding to the nearest. For A4's
    // 2100: (3024000 + 127) / 254 = 11906.
    EXPECT_EQ(pdf.width, (shared.width * 1440 + 127) / 254);
    EXPECT_EQ(pdf.height, (shared.height * 1440 + 127) / 254);
    // Restores LC_ALL as it was, or removes it, so later tests see the original locale.
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}
