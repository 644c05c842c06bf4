// The grids' saved layouts in the profile; see grid_layout_settings.h.
#include "library/grid_layout_settings.h"

#include <charconv>

namespace library {

namespace {

constexpr const char* kSectionPrefix = "Grid Layout ";
constexpr const char* kProfileEntry = "Profile";
// A longer text is no layout of ours; nor is a width past any screen.
constexpr std::size_t kMaxLayoutText = 2048;
constexpr int kMaxLayoutWidth = 4000;

} // namespace

// The section is the prefix plus the grid's name, e.g. "Grid Layout File List".
GridLayoutSettings::GridLayoutSettings(std::string grid, platform::AppProfile profile)
    : profile_(std::move(profile)), section_(kSectionPrefix + grid)
{
}

std::string GridLayoutSettings::ProfileInForce() const
{
    return profile_.GetProfileString(section_, kProfileEntry);
}

bool GridLayoutSettings::SetProfileInForce(const std::string& profile) const
{
    return profile_.WriteProfileString(section_, kProfileEntry, profile);
}

std::vector<SavedGridColumn> GridLayoutSettings::Columns(const std::string& profile) const
{
    const std::string text = profile_.GetProfileString(section_, profile);
    if (text.empty() || text.size() > kMaxLayoutText)
        return {};
    std::vector<SavedGridColumn> columns;
    std::size_t start = 0;
    // Splits at commas; a missing comma ends the last item at the text's end, and start then
    // passes size, ending the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view item(text.data() + start, end - start);
        int width = 0;
        // Each item needs a flag digit, a colon and at least one more character; a trailing comma
        // leaves an empty item that fails here and voids the whole layout.
        if (item.size() < 3 || (item[0] != '0' && item[0] != '1') || item[1] != ':')
            return {};
        const auto parsed = std::from_chars(item.data() + 2, item.data() + item.size(), width);
        // The width must take up the whole rest of the item and lie in 0 to kMaxLayoutWidth, so
        // "1:-5" and "1:20px" both reject the layout.
        if (parsed.ec != std::errc() || parsed.ptr != item.data() + item.size() || width < 0 || width > kMaxLayoutWidth)
            return {};
        columns.push_back({item[0] == '1', width});
        start = end + 1;
    }
    return columns;
}

bool GridLayoutSettings::SetColumns(const std::string& profile, const std::vector<SavedGridColumn>& columns) const
{
    std::string text;
    for (const SavedGridColumn& column : columns) {
        if (!text.empty())
            text += ',';
        text += column.shown ? '1' : '0';
        text += ':';
        text += std::to_string(column.width);
    }
    // Writes the form Columns reads, e.g. {true,202},{false,104} as "1:202,0:104"; an empty list
    // writes empty text, which Columns reads back as unset.
    return profile_.WriteProfileString(section_, profile, text);
}

} // namespace library
