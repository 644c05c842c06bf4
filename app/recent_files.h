// The recent-file list of the File menu: the last four scores opened, the
// newest first, kept in the program's profile as the class library keeps it.
#pragma once

#include "app/menu_model.h"
#include "common/settings.h"

#include <filesystem>
#include <vector>

namespace app {

inline constexpr int kMaxRecentFiles = common::kRecentFileCount;

class RecentFiles {
public:
    // Puts `path` first; an entry for the same file moves up instead of repeating.
    void Add(const std::filesystem::path& path);
    void Remove(const std::filesystem::path& path);
    const std::vector<std::filesystem::path>& Items() const { return items_; }
    // The File menu's items, numbered from "&1" as the class library numbers
    // them, each with its full path as the status-bar prompt.
    MenuModel Menu() const;

    // Entries "File1" to "File4"; empty entries end the list.
    void Load(const platform::AppProfile& profile);
    void Save(const platform::AppProfile& profile) const;

private:
    std::vector<std::filesystem::path> items_;
};

} // namespace app
