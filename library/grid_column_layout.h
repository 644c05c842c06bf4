// The column layout a library grid keeps between runs: which of its layout
// profiles is in force, what that profile stored for the grid's columns and
// what the grid saves back. The grid window only shows the result.
#pragma once

#include "library/grid_layout_settings.h"

#include <string>
#include <vector>

namespace library {

// A grid column as the layout sees it.
struct GridColumnState {
    bool shown = true;
    int width = 0;
    int minimumWidth = 0;
};

class GridColumnLayout {
public:
    // The layout `grid` offers `profiles` (Default alone when none); the first
    // is in force unless the profile last in force is one of them.
    GridColumnLayout(std::string grid, std::vector<std::string> profiles,
        platform::AppProfile profile = platform::AppProfile::Current());

    const std::string& Grid() const { return grid_; }
    const std::vector<std::string>& Profiles() const { return profiles_; }
    const std::string& Profile() const { return inForce_; }

    // Gives `columns` (1 to n) the shown flags and widths the profile in
    // force stored, no width below a column's minimum and a stored 0 keeping
    // the column's own. False, with `columns` untouched, when the profile
    // stored nothing usable or a layout of another number of columns.
    bool Restore(std::vector<GridColumnState>& columns) const;
    // Stores `columns` under the profile in force, and that profile as in force.
    bool Save(const std::vector<GridColumnState>& columns) const;

    // One of the offered profiles other than the one in force.
    bool CanSwitchTo(const std::string& profile) const;
    // Puts `profile` in force; false, changing nothing, when CanSwitchTo is.
    bool SwitchTo(const std::string& profile);

private:
    std::string grid_;
    std::vector<std::string> profiles_;
    std::string inForce_;
    GridLayoutSettings settings_;
};

} // namespace library
