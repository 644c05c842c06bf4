// Status-bar pane texts.
#include "app/status_texts.h"

#include "platform/resources.h"

#include <string_view>

namespace app {

namespace {

// Replaces the first "%d" or "%+d" of `format` with `value`.
std::string FormatInt(std::string_view format, int value)
{
    std::string out(format);
    // The signed form is tried first: "%+d" with 2 gives "+2", and with -2 gives "-2" because
    // to_string supplies the minus sign.
    size_t at = out.find("%+d");
    if (at != std::string::npos)
        return out.replace(at, 3, (value >= 0 ? "+" : "") + std::to_string(value));
    // Only the first "%d" is replaced, which lets two calls fill "Page %d of %d" in order.
    at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(value));
    return out;
}

} // namespace

std::string PagePaneText(bool hasDocument, int currentPage, int pageCount, int firstPageNumber)
{
    // firstPageNumber + pageCount - 1 is the number of the last page; when it is 0 or less, no
    // page text is shown.
    if (!hasDocument || firstPageNumber + pageCount - 1 <= 0)
        return {};
    // currentPage counts from zero, so the page shown is currentPage + 1.
    return FormatInt(FormatInt(platform::ResourceText(platform::kIdsPageOf), currentPage + 1), pageCount);
}

std::string MeasurePaneText(int measure, bool lyricSheet)
{
    if (measure < 0)
        return {};
    if (measure == 0)
        return platform::ResourceText(platform::kIdsPickup);
    return platform::ResourceText(lyricSheet ? platform::kIdsLine : platform::kIdsMeasure) + " "
        + std::to_string(measure);
}

std::string TranspositionPaneText(int halfSteps)
{
    if (halfSteps == 0)
        return {};
    return FormatInt(platform::ResourceText(platform::kIdsTransposition), halfSteps);
}

} // namespace app
