// The sheet of paper a printer holds.
#include "app/printing/print_surface.h"

#include "platform/ascii_text.h"
#include "platform/print_service.h"

#include <charconv>
#include <langinfo.h>
#include <locale.h>

namespace app {

namespace {

constexpr PaperSize kA4{2100, 2970};
constexpr PaperSize kLetter{2159, 2794};
constexpr PaperSize kLegal{2159, 3556};

// "8.5" or "210" in tenths of a millimetre of `unit` ("mm" or "in").
std::optional<int> LengthInTenthMm(std::string_view number, std::string_view unit)
{
    // The whole part must be digits only and cannot be empty, so ".5" and "8a" are refused; a
    // string with no point takes all of itself as the whole part.
    const size_t point = number.find('.');
    int whole = 0;
    int fraction = 0;
    int fractionScale = 1;
    const std::string_view wholeText = number.substr(0, point);
    if (wholeText.empty() || std::from_chars(wholeText.data(), wholeText.data() + wholeText.size(), whole).ptr !=
                                 wholeText.data() + wholeText.size())
        return std::nullopt;
    if (point != std::string_view::npos) {
        // At most three fraction digits are read. Each digit read multiplies the scale by ten, so
        // "8.5" gives fraction 5 over scale 10.
        const std::string_view fractionText = number.substr(point + 1, 3);
        if (fractionText.empty() ||
            std::from_chars(fractionText.data(), fractionText.data() + fractionText.size(), fraction).ptr !=
                fractionText.data() + fractionText.size())
            return std::nullopt;
        for (size_t i = 0; i < fractionText.size(); ++i)
            fractionScale *= 10;
    }
    // A whole part of zero is refused, so "0.5in" gives nothing, and anything past 5000 units is
    // refused as well.
    if (whole <= 0 || whole > 5000)
        return std::nullopt;
    const double value = whole + double(fraction) / fractionScale;
    // The result is rounded to the nearest tenth of a millimetre. "8.5" in gives 8.5 × 254 + 0.5,
    // which truncates to 2159, and "11" in gives 2794, the kLetter sizes. "210" mm gives 2100.
    return static_cast<int>((unit == "in" ? value * 254.0 : value * 10.0) + 0.5);
}

// The print system's default printer's paper, asked of the print service
// library where it is installed; nothing without one.
std::optional<PaperSize> PrintSystemPaperSize()
{
    const platform::PrintService* service = platform::LoadPrintService();
    if (!service)
        return std::nullopt;
    std::optional<PaperSize> size;
    // Null name and instance ask for the print system's default destination. The destination is
    // freed whether or not it named its media.
    if (platform::PrintServiceDestination* destination = service->getNamedDest(nullptr, nullptr, nullptr)) {
        if (const char* media = service->getOption("media", destination->optionCount, destination->options))
            size = PaperSizeOfName(media);
        service->freeDests(1, destination);
    }
    return size;
}

} // namespace

std::optional<PaperSize> PaperSizeOfName(std::string_view name)
{
    // A list of media ("A4,Tray1") names the paper first.
    name = name.substr(0, name.find(','));
    using platform::ascii::EqualsNoCase;
    // The three bare names are matched without regard to case.
    if (EqualsNoCase(std::string(name), "A4"))
        return kA4;
    if (EqualsNoCase(std::string(name), "Letter"))
        return kLetter;
    if (EqualsNoCase(std::string(name), "Legal"))
        return kLegal;
    // A self-describing name ends "_WIDTHxHEIGHTmm" or "_WIDTHxHEIGHTin".
    const size_t underscore = name.rfind('_');
    // At least five characters must follow the last underscore, enough for "1x1mm".
    if (underscore == std::string_view::npos || name.size() < underscore + 6)
        return std::nullopt;
    const std::string_view dimensions = name.substr(underscore + 1);
    // "iso_a4_210x297mm" gives dimensions "210x297mm" and unit "mm". It then splits at the 'x'
    // into 2100 by 2970.
    const std::string_view unit = dimensions.substr(dimensions.size() - 2);
    if (unit != "mm" && unit != "in")
        return std::nullopt;
    const std::string_view numbers = dimensions.substr(0, dimensions.size() - 2);
    const size_t times = numbers.find('x');
    if (times == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = LengthInTenthMm(numbers.substr(0, times), unit);
    const std::optional<int> height = LengthInTenthMm(numbers.substr(times + 1), unit);
    if (!width || !height)
        return std::nullopt;
    return PaperSize{*width, *height};
}

PaperSize LocalePaperSize()
{
    // A locale object of our own: the process's locale stays as it is.
    locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        locale = ::newlocale(LC_PAPER_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale)
        return kA4;
    // With glibc, nl_langinfo_l hands the paper's width and height back as integers carried in the
    // pointer, in whole millimetres.
    const auto width = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    const auto height = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    ::freelocale(locale);
    // The locales give whole millimetres; letter's are rounded.
    if (width == 216 && height == 279)
        return kLetter;
    // Non-positive sizes, or sizes past five metres, fall back to A4.
    if (width <= 0 || height <= 0 || width > 5000 || height > 5000)
        return kA4;
    return PaperSize{width * 10, height * 10};
}

PaperSize DefaultPaperSize()
{
    if (const std::optional<PaperSize> printer = PrintSystemPaperSize())
        return *printer;
    return LocalePaperSize();
}

PaperMetrics DefaultPdfPaper()
{
    const PaperSize size = DefaultPaperSize();
    // The conversion from tenths of a millimetre to twips rounds to nearest: A4's 2100 gives
    // (3024000 + 127) / 254 = 11906, and letter's 2159 gives 12240, kLetterWidth.
    const auto twips = [](int tenthMm) { return static_cast<int32_t>((int64_t(tenthMm) * kTwipsPerInch + 127) / 254); };
    return PaperMetrics::WithMargin(twips(size.width), twips(size.height), kPdfPaperMargin);
}

PaperMetrics PaperMetrics::Turned() const
{
    PaperMetrics turned;
    // Width, height, offsets and printable sizes all trade places, so turning twice gives back the
    // same sheet.
    turned.width = height;
    turned.height = width;
    turned.offsetX = offsetY;
    turned.offsetY = offsetX;
    turned.printableWidth = printableHeight;
    turned.printableHeight = printableWidth;
    return turned;
}

PaperMetrics PaperMetrics::WithMargin(int32_t width, int32_t height, int32_t margin)
{
    PaperMetrics paper;
    paper.width = width;
    paper.height = height;
    paper.offsetX = paper.offsetY = margin;
    // With letter and kPdfPaperMargin, 12240 − 720 = 11520 twips are printable across.
    paper.printableWidth = width - 2 * margin;
    paper.printableHeight = height - 2 * margin;
    return paper;
}

} // namespace app
