// The printed title block and page header: name lists, placement, notice,
// distributor, print scale, and whole pages printed to PDF and read back
// with pdftotext.
#include "score/draw/title_block.h"

#include "fonts/program_fonts.h"
#include "platform/resources.h"
#include "score/fonts/fontfiles.h"
#include "score/document/mtdfile.h"
#include "support/ink.h"
#include "support/temp_environment.h"
#include "tools/writer/demo_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

using score::BuildCopyrightNotice;
using score::DrawPageHeader;
using score::DrawTitleBlock;
using score::FontInstaller;
using score::FormatNameList;
using score::GetDistributorName;
using score::GetPrintScale;
using score::IsPageRotated;
using score::LeftPrintMargin;
using score::MemorySource;
using score::MillimetresToTwips;
using score::MtdFile;
using score::PageHeaderInfo;
using score::PixelsToTwips;
using score::PrintPageHeader;
using score::PrintScale;
using score::PrintTitlePage;
using score::ReadFromMemorySource;
using score::TitleBlockY;
using score::kMaxNoticePattern;
using score::kMtdOk;

// Passed to posix_spawnp so pdftotext runs with this process's environment.
extern char** environ;

namespace {

namespace gfx = platform::gfx;
using Info = std::vector<mtdwriter::InfoEntry>;

// Writes a demo score with the given info entries and page size in twips, then reads it back into
// file. The default size is letter paper, 8.5 by 11 inches at 1440 twips an inch.
class Piece {
public:
    explicit Piece(std::vector<mtdwriter::InfoEntry> info, uint32_t width = 12240, uint32_t height = 15840)
    {
        mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(1, false);
        spec.info = std::move(info);
        spec.pageWidth = width;
        spec.pageHeight = height;
        bytes_ = mtdwriter::WriteScoreFile(spec);
        MemorySource source{bytes_.data(), bytes_.size()};
        EXPECT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);
    }
    MtdFile file;

private:
    // The written bytes are kept for the Piece's lifetime.
    std::vector<uint8_t> bytes_;
};

TEST(TitleBlock, NameListsMakeLinesOfUpperCaseNames)
{
    struct Case {
        const char* list;
        unsigned label;
        const char* line;
        const char* rest; // nullptr: none
    };
    // Three names give "ANN, BOB" and hand back "cy" for the next line. Four names end the line
    // with a comma. After a label, only one name fits before the rest is handed back.
    const Case cases[] = {
        {"Smith, John", 0, "JOHN SMITH", nullptr},
        {"Smith,   John", 0, "JOHN SMITH", nullptr},
        {"ann\r\nbob", 0, "ANN and BOB", nullptr},
        {"ann\nbob\ncy", 0, "ANN, BOB", "cy"},
        {"ann\nbob\ncy\ndee", 0, "ANN, BOB,", "cy\ndee"},
        {"cy", platform::kIdsAnd, "and CY", nullptr},
        {"cy\ndee", platform::kIdsAnd, "CY and DEE", nullptr},
        {"ann", platform::kIdsLyricsBy, "Lyrics by: ANN", nullptr},
        {"ann\nbob", platform::kIdsLyricsBy, "Lyrics by: ANN and BOB", nullptr},
        {"ann\nbob\ncy", platform::kIdsArrangedBy, "Arranged by: ANN,", "bob\ncy"},
        {"\xe9mile \xf7 z", 0, "\xc9MILE \xf7 Z", nullptr},
    };
    for (const Case& c : cases) {
        std::string line;
        // The returned pointer is the list's remaining names, still in their original case, or
        // nullptr when every name fit on the line.
        const char* rest = FormatNameList(c.list, &line, platform::ResourceString, c.label);
        EXPECT_EQ(line, c.line) << c.list;
        if (c.rest)
            EXPECT_STREQ(rest, c.rest) << c.list;
        else
            EXPECT_EQ(rest, nullptr) << c.list;
    }
}

TEST(TitleBlock, RowsShrinkOnShortPagesButKeepTheirGap)
{
    EXPECT_EQ(TitleBlockY(0, 2160, 15840), 2160);
    // A shorter page scales the row by height / 15307, rounded to nearest: 2160 * 12000 =
    // 25920000, and adding 7653 and dividing by 15307 gives 1693.
    EXPECT_EQ(TitleBlockY(0, 2160, 12000), (2160 * 12000 + 7653) / 15307);
    EXPECT_EQ(TitleBlockY(2000, 2160, 15840), 2280);
    // A row of 15307 on a page of 15306 scales to exactly 15306.
    EXPECT_EQ(TitleBlockY(0, 15307, 15306), 15306);
}

TEST(TitleBlock, DistributorNameIsTheFirstWordWithoutWww)
{
    struct Case {
        const char* popular; // nullptr: the piece names none
        const char* name;
    };
    const Case cases[] = {{"www.Shop Name", "Shop"}, {"www.shop.example", "shop.example"}, {"wwwshop", "wwwshop"},
                          {"Music House", "Music"}, {nullptr, "Velmora"}};
    for (const Case& c : cases) {
        std::vector<mtdwriter::InfoEntry> info = {{"INAM", "T"}};
        if (c.popular)
            info.push_back({"Ipop", c.popular});
        Piece piece(info);
        EXPECT_EQ(GetDistributorName(piece.file, platform::ResourceString), c.name);
    }
}

TEST(TitleBlock, NoticeReplacesItsOneHolderLiterally)
{
    {
        Piece piece(Info{{"INAM", "Only a title"}});
        auto notice = BuildCopyrightNotice(piece.file, platform::ResourceString);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("copyright owner(s) and of the publisher."), std::string::npos);
        // The stock notice is used when the piece has no Ilic pattern, and no holder is left in
        // it.
        EXPECT_EQ(notice->find("%s"), std::string::npos);
    }
    {
        // Text of the file is never a format: "%d", "%n" and a second "%s" stay as written.
        Piece piece(Info{{"ISRC", "Pub & Co %s"}, {"Ilic", "Rights %d %n %s by %s"}});
        auto notice = BuildCopyrightNotice(piece.file, platform::ResourceString);
        ASSERT_TRUE(notice);
        // Only the first "%s" in the Ilic pattern is replaced, by the ISRC text exactly as
        // written, including its own "%s".
        EXPECT_EQ(*notice, "Rights %d %n Pub & Co %s by %s");
    }
    {
        Piece piece(Info{{"Ilic", std::string("\0 stored after the end", 22)}});
        // The pattern starts with a NUL byte, so it reads as empty and there is no notice.
        EXPECT_EQ(BuildCopyrightNotice(piece.file, platform::ResourceString), nullptr);
    }
    {
        Piece piece(Info{{"Ilic", std::string(2000, 'x') + "%s"}});
        auto notice = BuildCopyrightNotice(piece.file, platform::ResourceString);
        ASSERT_TRUE(notice);
        // After 2000 characters the pattern is cut to kMaxNoticePattern, which drops the holder,
        // so nothing is substituted.
        EXPECT_EQ(notice->size(), kMaxNoticePattern) << "the pattern is cut before its holder";
    }
}

// A 100 dpi printer device of the given pixel size, with the same physical offset on both axes.
std::unique_ptr<gfx::DeviceContext> Printer(gfx::Surface& surface, int physicalWidth, int physicalHeight,
                                            int offset)
{
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = 100;
    info.printer = true;
    info.physicalWidth = physicalWidth;
    info.physicalHeight = physicalHeight;
    info.physicalOffsetX = info.physicalOffsetY = offset;
    return gfx::DeviceContext::ForSurface(surface, info);
}

// Letter paper at 100 dpi in twips with y growing downward, as the print engine maps it.
std::unique_ptr<gfx::DeviceContext> DownwardPrinter(gfx::Surface& surface)
{
    auto printer = Printer(surface, 850, 1100, 0);
    // Switching from MM_TWIPS to MM_ANISOTROPIC keeps the twips extents, and negating the window's
    // y extent reverses the y direction.
    printer->SetMapMode(gfx::MM_TWIPS);
    printer->SetMapMode(gfx::MM_ANISOTROPIC);
    gfx::Size window = printer->GetWindowExt();
    printer->SetWindowExt(window.cx, -window.cy);
    return printer;
}

TEST(TitleBlock, PrintScaleFitsThePageAndItsMargins)
{
    Piece piece(Info{{"INAM", "T"}}); // letter page, half-inch margins
    auto surface = gfx::Surface::CreateImage(800, 1050);
    auto printer = Printer(*surface, 850, 1100, 25); // letter paper, quarter-inch offsets
    // Mode 2 without fitting keeps the page at 1:1 with no offsets; the printer offset comes back
    // negated, in pixels.
    PrintScale exact = GetPrintScale(piece.file, *printer, 2, false);
    EXPECT_EQ(exact.numerator, exact.denominator);
    EXPECT_EQ(exact.offsetX, 0);
    EXPECT_EQ(exact.offsetY, 0);
    EXPECT_EQ(exact.printerOffsetX, -25);

    // Fitting the page height with its margins: available = printable area
    // height plus the top offset, needed = page + margins + 40.
    PrintScale fitted = GetPrintScale(piece.file, *printer, 0, false);
    int64_t available = MillimetresToTwips(printer->GetDeviceCaps(gfx::VERTSIZE)) + PixelsToTwips(25, 100);
    // 720 twips is each half-inch margin.
    int64_t needed = 15840 + 720 + 720 + 40;
    EXPECT_EQ(fitted.numerator, available);
    EXPECT_EQ(fitted.denominator, needed);
    // The expected offset is the page width less its scaled width, rounded to the nearest twip by
    // adding half the denominator before dividing.
    EXPECT_EQ(fitted.offsetX, 12240 - (12240 * available * 2 + needed) / (2 * needed));

    // Mode 1 fits the width with the page's side margins first.
    PrintScale wideFit = GetPrintScale(piece.file, *printer, 1, false);
    int64_t across = MillimetresToTwips(printer->GetDeviceCaps(gfx::HORZSIZE)) + PixelsToTwips(25, 100);
    EXPECT_EQ(wideFit.numerator, across);
    EXPECT_EQ(wideFit.denominator, 12240 + 720 + 720);
    EXPECT_LT(static_cast<double>(wideFit.numerator) / wideFit.denominator,
              static_cast<double>(available) / needed) << "the narrower fit wins over the height";

    // A page twice the paper's width is halved.
    Piece wide(Info{{"INAM", "T"}}, 24480, 15840);
    PrintScale halved = GetPrintScale(wide.file, *printer, 2, false);
    EXPECT_EQ(static_cast<double>(halved.numerator) / halved.denominator, 0.5);
    EXPECT_EQ(halved.offsetX, 0);
    // Halving leaves 15840 - 7920 = 7920 twips, the page height less its scaled height.
    EXPECT_EQ(halved.offsetY, 15840 - 7920);
}

TEST(TitleBlock, RotationComparesPageAndPaperOrientation)
{
    auto surface = gfx::Surface::CreateImage(100, 100);
    auto portrait = Printer(*surface, 850, 1100, 0);
    auto landscape = Printer(*surface, 1100, 850, 0);
    Piece upright(Info{{"INAM", "T"}});
    Piece lying(Info{{"INAM", "T"}}, 15840, 12240);
    // Only a landscape page on portrait paper counts as rotated; the same page on landscape paper
    // does not.
    EXPECT_FALSE(IsPageRotated(upright.file, *portrait));
    EXPECT_TRUE(IsPageRotated(lying.file, *portrait));
    EXPECT_FALSE(IsPageRotated(lying.file, *landscape));
}

// Bottom of the ink in pixels at 100 dpi of a piece's title block drawn on
// a page `heightPixels` high.
int TitleBottom(const MtdFile& file, int heightPixels)
{
    auto surface = gfx::Surface::CreateImage(850, heightPixels);
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = 100;
    auto dc = gfx::DeviceContext::ForSurface(*surface, info);
    dc->SetMapMode(gfx::MM_ANISOTROPIC);
    // 1440 twips map to 100 pixels, so one pixel is 14.4 twips.
    dc->SetWindowExt(1440, 1440);
    dc->SetViewportExt(100, 100);
    DrawTitleBlock(file, *dc, platform::ResourceString, nullptr);
    int bottom = -1;
    // Only the top half of the page is scanned; a pixel counts as ink when its red channel is
    // below 128, and the result is one past the last inked row.
    for (int y = 0; y < heightPixels / 2; ++y)
        for (int x = 0; x < 850; ++x)
            if (((surface->Pixel(x, y) >> 16) & 0xFF) < 128)
                bottom = y + 1;
    return bottom;
}

TEST(TitleBlock, OnlyATitlePrintsAtItsRowScaledToShortPages)
{
    Piece piece(Info{{"INAM", "HIGH TITLE"}});
    // A letter page: the cell's bottom at 2160 twips, 150 pixels; capitals
    // end at the baseline, the font's descent above it.
    int full = TitleBottom(piece.file, 1100);
    // 2160 twips / 14.4 = 150 pixels, the cell's bottom; the ink may end up to 8 pixels higher.
    EXPECT_LE(full, 150);
    EXPECT_GE(full, 142);
    // 700 pixels are 178 mm, 10091 twips, less 360 for a page below 12240.
    int32_t height = MillimetresToTwips(178) - 360;
    // The shift is the title row's change in twips turned into pixels at 14.4 twips each, and the
    // test allows 1.5 pixels of slack.
    double shift = (2160 - TitleBlockY(0, 2160, height)) / 14.4;
    EXPECT_NEAR(full - TitleBottom(piece.file, 700), shift, 1.5);
}

TEST(TitleBlock, HeaderInAPrintersDownwardMappingStaysOnThePage)
{
    Piece piece(Info{{"INAM", "HEADER TITLE"}, {"Iclt", "Jo Player"}});
    auto surface = gfx::Surface::CreateImage(850, 1100);
    auto printer = DownwardPrinter(*surface);
    PageHeaderInfo header;
    header.kind = 2;
    header.copyNumber = 2;
    header.copyTotal = 3;
    header.titleLine = 1;
    header.titleLineOffset = 300;
    // The printer is passed both as the device to draw on and as the printer it measures.
    DrawPageHeader(piece.file, *printer, platform::ResourceString, printer.get(), header);
    auto inkIn = [&](int x0, int y0, int x1, int y1) { return testing_support::InkPixels(*surface, x0, y0, x1, y1) > 0; };
    EXPECT_TRUE(inkIn(250, 15, 600, 40)) << "the title line, 300 twips below the top";
    EXPECT_TRUE(inkIn(650, 1050, 850, 1090)) << "the copy label, above the bottom on the right";
    EXPECT_TRUE(inkIn(0, 1060, 300, 1100)) << "the footer";
    // DrawPageHeader has to leave the caller's mapping mode as it found it.
    EXPECT_EQ(printer->GetMapMode(), gfx::MM_ANISOTROPIC) << "the caller's mapping stays";
}

// The distributor's mark is a glyph of the notation font: without it in the
// font the footer and the cover show the name with nothing beside it.
TEST(TitleBlock, TheDistributorsMarkInksBesideTheFootersSiteText)
{
    // The fonts are installed under a temporary root, so the test does not depend on fonts already
    // on the machine.
    testing_support::TempEnvironment environment;
    FontInstaller fonts;
    ASSERT_TRUE(fonts.Install(fonts::ProgramFontResource, environment.Root() / "bin", true));
    Piece piece(Info{{"INAM", "MARKED"}});
    auto page = gfx::Surface::CreateImage(850, 1100);
    auto printer = DownwardPrinter(*page);
    DrawPageHeader(piece.file, *printer, platform::ResourceString, printer.get(), PageHeaderInfo{});
    // The site text starts 250 twips (17 px) right of the margin; the mark fills that gap.
    const int margin = LeftPrintMargin(*printer) * 100 / 1440;
    EXPECT_GT(testing_support::InkPixels(*page, margin, 1030, margin + 16, 1100), 20) << "no mark left of the footer's site text";
}

// Print puts the title page and then the page header on a second page of a 612 by 792 point PDF,
// runs pdftotext -raw on it and returns the text.
class PrintedPdf : public ::testing::Test {
protected:
    std::string Print(const std::vector<mtdwriter::InfoEntry>& info, const PageHeaderInfo& header)
    {
        Piece piece(info);
        std::filesystem::path pdf = env.Root() / "printed.pdf";
        std::filesystem::path text = env.Root() / "printed.txt";
        {
            auto surface = gfx::Surface::CreatePdf(pdf, 612, 792);
            EXPECT_TRUE(PrintTitlePage(piece.file, *surface, 600, platform::ResourceString));
            // Ending the first page here puts the header on a page of its own.
            cairo_t* cr = cairo_create(surface->Native());
            cairo_show_page(cr);
            cairo_destroy(cr);
            PrintPageHeader(piece.file, *surface, 600, platform::ResourceString, header);
            // The surface is finished and then destroyed with its block, so the PDF is complete
            // before pdftotext reads it.
            EXPECT_TRUE(surface->Finish());
        }
        std::string pdfPath = pdf.string(), textPath = text.string();
        // posix_spawnp takes non-const argv strings, hence the casts; the array ends with nullptr.
        char* argv[] = {const_cast<char*>("pdftotext"), const_cast<char*>("-raw"), pdfPath.data(), textPath.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv, environ), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed or missing pdftotext shows up here or in the spawn check, and the text returned
        // is then empty.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(text);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    testing_support::TempEnvironment env;
};

TEST_F(PrintedPdf, TitleBlockAndHeaderAreFoundInThePdf)
{
    PageHeaderInfo header;
    header.kind = 2;
    header.copyNumber = 2;
    header.copyTotal = 3;
    std::string text = Print({{"INAM", "Sunrise Waltz"},
                              {"IART", "Strauss, Anna\nBert Blue"},
                              {"Iins", "Violin and Piano"},
                              {"Isal", "Summer Album"},
                              {"Iclt", "Jo Player"}},
                             header);
    for (const char* expected : {"Sunrise Waltz", "ANNA STRAUSS and BERT BLUE", "for Violin and Piano",
                                 "From: \u201cSummer Album\u201d", "Copy 2 of 3", "Authorized for use by Jo Player",
                                 "velmora.example", "copyright owner(s)", "of the publisher."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
    // "by" stands alone on the row above the composers' names.
    EXPECT_NE(text.find("\nby\n"), std::string::npos) << "the row above the composers";
}

TEST_F(PrintedPdf, CopyLabelsOfStudentsAndJudges)
{
    PageHeaderInfo student;
    student.kind = 3;
    std::string text = Print({{"INAM", "Piece"}}, student);
    EXPECT_NE(text.find("Student's Copy"), std::string::npos) << text;
    // A student's copy shows no copy number, even though copyNumber is 0.
    EXPECT_EQ(text.find("Copy 0"), std::string::npos);

    PageHeaderInfo judge;
    judge.kind = 4;
    judge.judgeLabel = 1;
    judge.copyNumber = 1;
    text = Print({{"INAM", "Piece"}}, judge);
    EXPECT_NE(text.find("Judge's Copy 1"), std::string::npos) << text;
    // The diagonal label comes out a letter a line.
    std::string squeezed;
    // The diagonal label comes out one letter to a line, so spaces and newlines are dropped before
    // searching for a second copy of it.
    for (char c : text)
        if (c != ' ' && c != '\n')
            squeezed.push_back(c);
    size_t first = squeezed.find("Judge'sCopy");
    EXPECT_NE(squeezed.find("Judge'sCopy", first + 1), std::string::npos) << "the diagonal label too\n" << text;
}

TEST_F(PrintedPdf, ALongOpusDoesNotHideTheComposer)
{
    std::string text = Print({{"INAM", "Piece"}, {"Iops", "12\nNo. 3"}, {"IART", "Cy Dee"}}, PageHeaderInfo{});
    EXPECT_NE(text.find("Opus 12"), std::string::npos) << text;
    EXPECT_NE(text.find("CY DEE"), std::string::npos) << text;
}

TEST_F(PrintedPdf, NoticeNamesTheRightsHolderAsWritten)
{
    std::string text = Print({{"INAM", "Piece"}, {"ISRC", "Smith & Sons"}}, PageHeaderInfo{});
    EXPECT_NE(text.find("of Smith & Sons."), std::string::npos) << text;
    EXPECT_NE(text.find("Published Under License From"), std::string::npos) << text;
}

TEST_F(PrintedPdf, LyricistEqualToComposerIsNotRepeated)
{
    std::string text = Print({{"INAM", "Piece"}, {"IART", "Cy Dee"}, {"Ilyr", "Cy Dee"}}, PageHeaderInfo{});
    EXPECT_EQ(text.find("Lyrics by"), std::string::npos) << text;
    text = Print({{"INAM", "Piece"}, {"IART", "Cy Dee"}, {"Ilyr", "Eve Fay"}}, PageHeaderInfo{});
    EXPECT_NE(text.find("Lyrics by: EVE FAY"), std::string::npos) << text;
}

} // namespace

// Word boxes of the first page, from pdftotext -bbox: the text and its top and bottom.
struct WordBox {
    std::string text;
    double top = 0;
    double bottom = 0;
};

TEST_F(PrintedPdf, ALongNoticeStaysAboveTheDistributor)
{
    // Every row of the block filled, so the rows push the notice down to the distributor's line.
    Piece piece({{"INAM", "Piece"},
                 {"IART", "Cy Dee"},
                 {"Ilyr", "Eve Fay"},
                 {"Iins", "Voice and Piano"},
                 {"Isal", "Summer Album"},
                 {"Iops", "12"},
                 {"ISRC", "Smith & Sons"}});
    std::filesystem::path pdf = env.Root() / "cover.pdf";
    std::filesystem::path html = env.Root() / "cover.html";
    {
        auto surface = gfx::Surface::CreatePdf(pdf, 612, 792);
        ASSERT_TRUE(PrintTitlePage(piece.file, *surface, 600, platform::ResourceString));
        ASSERT_TRUE(surface->Finish());
    }
    std::string pdfPath = pdf.string(), htmlPath = html.string();
    // pdftotext -bbox writes HTML with one word element per line, holding its box in PDF points.
    char* argv[] = {const_cast<char*>("pdftotext"), const_cast<char*>("-bbox"), pdfPath.data(), htmlPath.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(html);
    std::string line;
    std::vector<WordBox> words;
    while (std::getline(in, line)) {
        double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        char text[256] = {};
        // Only lines with all four coordinates and some text match; the text stops at the next '<'
        // and at 255 characters, which fits the 256-byte buffer.
        if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &xMin, &yMin,
                        &xMax, &yMax, text) == 5)
            words.push_back({text, yMin, yMax});
    }
    // Searches from the end, so it finds the word's last occurrence; a missing word records a
    // failure and gives an all-zero box.
    auto last = [&](const std::string& text) {
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            if (it->text == text)
                return *it;
        ADD_FAILURE() << "no word " << text;
        return WordBox{};
    };
    WordBox noticeEnd = last("penalties.");
    WordBox distributor = last("Velmora");
    // pdftotext's y grows downward, so the distributor must start no higher than the notice's last
    // word ends.
    EXPECT_GE(distributor.top, noticeEnd.bottom) << "the distributor's line runs into the notice";
}
