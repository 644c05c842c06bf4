// The saved column layouts of the library grids, in the application's
// profile: a section "Grid Layout <grid>" per grid with one entry per layout
// profile ("1:202,0:104": shown flag and width of columns 1 to n) and
// "Profile", the profile last in force. Layouts that earlier versions stored
// read the same; callers never spell a name or the text form.
#pragma once

#include "platform/app_profile.h"

#include <string>
#include <utility>
#include <vector>

namespace library {

// The grids' layout names.
inline constexpr const char* kLayoutFileList = "File List";
inline constexpr const char* kLayoutSampleList = "Sample List";
inline constexpr const char* kLayoutSyncList = "Sync List";
inline constexpr const char* kLayoutPrintList = "Print List";
// The layout profiles every grid offers.
inline constexpr const char* kLayoutProfileDefault = "Default";
inline constexpr const char* kLayoutProfileSpecial = "Special";

// One column as a layout keeps it; a width of 0 leaves the column's own.
struct SavedGridColumn {
    bool shown = true;
    int width = 0;

    bool operator==(const SavedGridColumn&) const = default;
};

class GridLayoutSettings {
public:
    explicit GridLayoutSettings(std::string grid) : GridLayoutSettings(std::move(grid), platform::AppProfile::Current())
    {
    }
    GridLayoutSettings(std::string grid, platform::AppProfile profile);

    // The profile last in force; empty when unset.
    std::string ProfileInForce() const;
    bool SetProfileInForce(const std::string& profile) const;
    // The columns `profile` keeps; empty when unset, too long or damaged
    // (a flag other than 0 or 1, a width that is no number or past any screen).
    std::vector<SavedGridColumn> Columns(const std::string& profile) const;
    bool SetColumns(const std::string& profile, const std::vector<SavedGridColumn>& columns) const;

private:
    platform::AppProfile profile_;
    std::string section_;
};

} // namespace library
