// Link targets and the reports of links that could not be opened.
#include "common/html_link.h"

#include "common/html_ascii.h"
#include "platform/resources.h"

#include <array>
#include <utility>

namespace common {

namespace {

// Failure codes of the shell's open operation and their texts' ids.
constexpr std::array<std::pair<int, unsigned>, 13> kLinkErrors = {{
    {0, platform::kIdsLinkErrorFirst + 0},
    {2, platform::kIdsLinkErrorFirst + 1},
    {3, platform::kIdsLinkErrorFirst + 2},
    {5, platform::kIdsLinkErrorFirst + 3},
    {8, platform::kIdsLinkErrorFirst + 4},
    {11, platform::kIdsLinkErrorFirst + 5},
    {26, platform::kIdsLinkErrorFirst + 6},
    {27, platform::kIdsLinkErrorFirst + 7},
    {28, platform::kIdsLinkErrorFirst + 8},
    {29, platform::kIdsLinkErrorFirst + 9},
    {30, platform::kIdsLinkErrorFirst + 10},
    {31, platform::kIdsLinkErrorFirst + 11},
    {32, platform::kIdsLinkErrorFirst + 12},
}};

// Puts `argument` where the first `marker` stands; the format is ours, never data.
std::string Substitute(std::string format, std::string_view marker, std::string_view argument)
{
    auto at = format.find(marker);
    if (at != std::string::npos)
        format.replace(at, marker.size(), argument);
    return format;
}

} // namespace

bool IsWebLink(std::string_view target)
{
    return html_ascii::StartsWithNoCase(target, "http:") || html_ascii::StartsWithNoCase(target, "https:");
}

std::string LinkErrorText(int code)
{
    for (const auto& [knownCode, id] : kLinkErrors) {
        if (knownCode == code)
            return platform::ResourceText(id);
    }
    return Substitute(platform::ResourceText(platform::kIdsLinkErrorUnknown), "%d", std::to_string(code));
}

std::string LinkErrorMessage(int code)
{
    return Substitute(platform::ResourceText(platform::kIdsLinkErrorFormat), "%s", LinkErrorText(code));
}

} // namespace common
