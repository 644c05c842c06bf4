// The library grids' column layouts; see grid_column_layout.h.
#include "library/grid_column_layout.h"

#include <algorithm>

namespace library {

GridColumnLayout::GridColumnLayout(std::string grid, std::vector<std::string> profiles, platform::AppProfile profile)
    : grid_(std::move(grid)), profiles_(std::move(profiles)), settings_(grid_, std::move(profile))
{
    // Keeps profiles_ from ever being empty, so front() below and the profile in force are always
    // valid.
    if (profiles_.empty())
        profiles_.push_back(kLayoutProfileDefault);
    inForce_ = profiles_.front();
    const std::string saved = settings_.ProfileInForce();
    // A saved profile that is empty or no longer offered is ignored, and the first offered one
    // stays in force.
    if (std::find(profiles_.begin(), profiles_.end(), saved) != profiles_.end())
        inForce_ = saved;
}

bool GridColumnLayout::Restore(std::vector<GridColumnState>& columns) const
{
    const std::vector<SavedGridColumn> saved = settings_.Columns(inForce_);
    // Sizes are checked before any change, so on false the columns are untouched.
    if (saved.empty() || saved.size() != columns.size())
        return false;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        columns[index].shown = saved[index].shown;
        if (saved[index].width > 0)
            columns[index].width = std::max(saved[index].width, columns[index].minimumWidth);
    }
    return true;
}

bool GridColumnLayout::Save(const std::vector<GridColumnState>& columns) const
{
    std::vector<SavedGridColumn> saved;
    saved.reserve(columns.size());
    for (const GridColumnState& column : columns)
        saved.push_back({column.shown, column.width});
    // Both writes always run, the columns first and then the profile in force, and the result is
    // true only if both succeeded.
    const bool stored = settings_.SetColumns(inForce_, saved);
    return settings_.SetProfileInForce(inForce_) && stored;
}

bool GridColumnLayout::CanSwitchTo(const std::string& profile) const
{
    return profile != inForce_ && std::find(profiles_.begin(), profiles_.end(), profile) != profiles_.end();
}

bool GridColumnLayout::SwitchTo(const std::string& profile)
{
    if (!CanSwitchTo(profile))
        return false;
    inForce_ = profile;
    return true;
}

} // namespace library
