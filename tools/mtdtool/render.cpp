// `mtdtool render FILE [--page N] [--dpi D] -o OUT.png|OUT.pdf [--backend aa|gdi] [--title]`:
// draws one page as a PNG image, or every page as a vector PDF (with the
// printed title page and page headers when asked).
#include <charconv>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/graphics.h"
#include "platform/resources.h"
#include "score/draw/drawcode.h"
#include "score/fonts/fontfiles.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"
#include "score/draw/title_block.h"
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/png_writer.h"

using score::DrawPageWithGdi;
using score::DrawPageWithGdiPlus;
using score::FontInstaller;
using score::kPageCodeDamaged;
using score::kPageCodeOk;
using score::MapTwipsToDevice;
using score::MtdFile;
using score::MtdReadMessage;
using score::PageHeaderInfo;
using score::PrintPageHeader;
using score::PrintTitlePage;

namespace mtdtool {

namespace {

namespace gfx = platform::gfx;

// A twip is 1/1440 inch and a point is 1/72 inch, so 20 twips make one point.
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;
// Bounds for --dpi. They are checked for PDF output too, although the PDF path never uses dpi.
constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 1200;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The drawing back ends a page can be rendered with.
struct BackEnd {
    // Matched exactly against the --backend word.
    std::string_view name;
    // Returns a page code; anything other than kPageCodeOk marks the page damaged.
    int (*draw)(const MtdFile& file, int index, gfx::Graphics& graphics);
};

int DrawAntiAliased(const MtdFile& file, int index, gfx::Graphics& graphics)
{
    return DrawPageWithGdiPlus(file, index, graphics);
}

// Printer dots per inch of the plain back end on PDF pages.
constexpr int kPrinterDpi = 1200;

// The device context needs a resolution. Vector targets get the fixed printer resolution. Image
// targets recover it from the page transform's x scale, which maps twips to pixels: at 96 dpi, xx
// is 96/1440, and xx * 1440 + 0.5 rounds to 96.
int DrawPlain(const MtdFile& file, int index, gfx::Graphics& graphics)
{
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = graphics.Target().IsVector()
        ? kPrinterDpi
        : static_cast<int>(graphics.PageTransform().xx * kTwipsPerInch + 0.5);
    auto dc = gfx::DeviceContext::ForSurface(graphics.Target(), info);
    // A missing device context is reported as a damaged page, not as an error.
    if (!dc)
        return kPageCodeDamaged;
    MapTwipsToDevice(*dc);
    return DrawPageWithGdi(file, index, *dc);
}

// Looked up by exact name; RunRender starts with "aa" when --backend is absent.
constexpr BackEnd kBackEnds[] = {
    {"aa", DrawAntiAliased},
    {"gdi", DrawPlain},
};

// Falls back to the first command, so a usage message can always be produced.
const Command& RenderCommand()
{
    for (const Command& command : Commands()) {
        if (command.name == "render")
            return command;
    }
    return Commands().front();
}

// Accepts only a whole decimal integer: "12x", an empty word and out-of-range values all fail.
bool ParseInt(std::string_view text, int* value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// Only the text side is folded from ASCII upper case, so suffix must be given in lower case:
// "Page.PNG" ends with ".png".
bool EndsWith(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != suffix[i])
            return false;
    }
    return true;
}

} // namespace

// Parses the options and reads the score. It then either draws every page into a PDF or draws one
// page into a PNG. A damaged page lowers the returned status to kExitDamaged, while unusable input
// or output gives kExitFailed.
int RunRender(const CommandContext& context)
{
    const Command& command = RenderCommand();
    std::string_view input, output, backEndName = "aa";
    int page = 1, dpi = 96;
    bool title = false;
    for (size_t i = 0; i < context.args.size(); ++i) {
        std::string_view word = context.args[i];
        // If an option that takes a value is the last word, it falls through to the unknown-option
        // branch.
        bool hasValue = i + 1 < context.args.size();
        if ((word == "--page" || word == "--dpi") && hasValue) {
            int* target = word == "--page" ? &page : &dpi;
            // ++i consumes the value, so the error message names the value word rather than the
            // option.
            if (!ParseInt(context.args[++i], target))
                return UsageError(command, context.err, "not a number: " + std::string(context.args[i]));
        } else if ((word == "-o" || word == "--output") && hasValue) {
            output = context.args[++i];
        } else if (word == "--title") {
            title = true;
        } else if (word == "--backend" && hasValue) {
            backEndName = context.args[++i];
        } else if (!word.empty() && word[0] == '-') {
            return UsageError(command, context.err, "unknown option " + std::string(word));
        } else if (input.empty()) {
            input = word;
        } else {
            return UsageError(command, context.err, "more than one file");
        }
    }
    if (input.empty() || output.empty())
        return UsageError(command, context.err, "a file and -o OUT are needed");
    // The extension alone picks the output kind; the comparison ignores ASCII case.
    bool pdf = EndsWith(output, ".pdf");
    if (!pdf && !EndsWith(output, ".png"))
        return UsageError(command, context.err, "the output must end in .png or .pdf");
    if (dpi < kMinDpi || dpi > kMaxDpi)
        return UsageError(command, context.err, "the resolution must be 10 to 1200 dpi");
    const BackEnd* backEnd = nullptr;
    for (const BackEnd& candidate : kBackEnds) {
        if (candidate.name == backEndName)
            backEnd = &candidate;
    }
    if (!backEnd)
        return UsageError(command, context.err, "unknown back end " + std::string(backEndName));

    // The program fonts, made usable as the program does at start-up.
    FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDir(), true);

    std::unique_ptr<std::FILE, FileCloser> file(platform::OpenStreamForReading(std::string(input)));
    if (!file) {
        context.err << "mtdtool render: cannot open " << input << '\n';
        return kExitFailed;
    }
    MtdFile score;
    // A negative result is a failed read. Any other result carries on, and is kept so that
    // ExitStatusForResult can map it below.
    int result = score.Read(ReadFromStdio, file.get());
    if (result < 0) {
        const char* message = MtdReadMessage(result);
        context.err << "mtdtool render: " << input << ": " << (message ? message : "unreadable") << '\n';
        return ExitStatusForResult(result);
    }
    // Page sizes are in twips; a zero or negative size would give an empty surface.
    double widthTwips = score.GetPageWidth(), heightTwips = score.GetPageHeight();
    if (widthTwips <= 0 || heightTwips <= 0) {
        context.err << "mtdtool render: " << input << ": the page has no size\n";
        return kExitFailed;
    }

    int status = ExitStatusForResult(result);
    if (pdf) {
        // PDF pages are sized in points: a 12240 by 15840 twip page becomes 612 by 792 points.
        auto surface
            = gfx::Surface::CreatePdf(std::string(output), widthTwips / kTwipsPerPoint, heightTwips / kTwipsPerPoint);
        if (!surface) {
            context.err << "mtdtool render: cannot write " << output << '\n';
            return kExitFailed;
        }
        {
            gfx::Graphics graphics(*surface);
            // The drawing code works in twips, so the transform scales by 1/20 to reach points.
            graphics.SetPageTransform(gfx::Matrix::Scaling(1 / kTwipsPerPoint, 1 / kTwipsPerPoint));
            // The title page takes up a page only when PrintTitlePage reports that it drew one.
            if (title && PrintTitlePage(score, *surface, kPrinterDpi, platform::ResourceString))
                graphics.ShowPage();
            for (int i = 0; i < score.PageCount(); ++i) {
                // With --title, every page gets its header before the page itself is drawn.
                if (title)
                    PrintPageHeader(score, *surface, kPrinterDpi, platform::ResourceString, PageHeaderInfo{});
                // A short page lowers the status to damaged, but the remaining pages are still
                // rendered.
                if (backEnd->draw(score, i, graphics) != kPageCodeOk)
                    status = kExitDamaged;
                graphics.ShowPage();
            }
        }
        // Called after the block has ended the Graphics object's life; a false result is reported
        // as a write failure.
        if (!surface->Finish()) {
            context.err << "mtdtool render: cannot write " << output << '\n';
            return kExitFailed;
        }
        context.out << "rendered " << score.PageCount() << " pages to " << output << '\n';
        return status;
    }

    // --page counts from 1, while the draw call takes a 0-based index.
    if (page < 1 || page > score.PageCount()) {
        context.err << "mtdtool render: " << input << " has no page " << page << " (pages 1 to " << score.PageCount()
                    << ")\n";
        return kExitFailed;
    }
    // At 96 dpi the scale is 96/1440, so a 12240 by 15840 twip page gives an 816 by 1056 pixel
    // image after rounding.
    double scale = dpi / kTwipsPerInch;
    auto surface = gfx::Surface::CreateImage(
        static_cast<int>(widthTwips * scale + 0.5), static_cast<int>(heightTwips * scale + 0.5));
    if (!surface) {
        context.err << "mtdtool render: the image would be too large\n";
        return kExitFailed;
    }
    int drawResult;
    {
        // The block ends the Graphics object's life before the surface's pixels are saved.
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(scale, scale));
        drawResult = backEnd->draw(score, page - 1, graphics);
    }
    std::string writeError;
    // The PNG is written even when drawing stopped early, so a partial page can still be
    // inspected; the damage is reported afterwards.
    if (!WritePagePng(surface->Native(), std::string(output), writeError)) {
        context.err << "mtdtool render: cannot write " << output << ": " << writeError << '\n';
        return kExitFailed;
    }
    if (drawResult != kPageCodeOk) {
        context.err << "mtdtool render: page " << page << " ends early (drawing code result " << drawResult << ")\n";
        status = kExitDamaged;
    }
    context.out << "rendered page " << page << " at " << dpi << " dpi to " << output << '\n';
    return status;
}

} // namespace mtdtool
