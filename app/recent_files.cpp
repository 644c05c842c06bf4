// The recent-file list, its menu items and its place in the profile.
#include "app/recent_files.h"

#include "app/commands/frame_ids.h"
#include "platform/app_profile.h"

#include <algorithm>
#include <string>

namespace app {

void RecentFiles::Add(const std::filesystem::path& path)
{
    if (path.empty())
        return;
    // Paths are compared only after lexical normalisation, so "a/./b.mtd" and "a/b.mtd" are one
    // entry, but a relative and an absolute path to the same file stay two.
    const std::filesystem::path full = path.lexically_normal();
    Remove(full);
    items_.insert(items_.begin(), full);
    // After the insert, the oldest entries beyond kMaxRecentFiles are dropped.
    if (items_.size() > static_cast<size_t>(kMaxRecentFiles))
        items_.resize(kMaxRecentFiles);
}

MenuModel RecentFiles::Menu() const
{
    MenuModel menu;
    // Command ids follow position, with entry i getting kCmdRecentFileFirst + i; the label shows
    // only the file name, e.g. "&2 song.mtd".
    for (size_t i = 0; i < items_.size(); ++i)
        menu.Append(kCmdRecentFileFirst + static_cast<int>(i),
            "&" + std::to_string(i + 1) + " " + items_[i].filename().string(), items_[i].string());
    return menu;
}

void RecentFiles::Remove(const std::filesystem::path& path)
{
    const std::filesystem::path full = path.lexically_normal();
    items_.erase(std::remove(items_.begin(), items_.end(), full), items_.end());
}

void RecentFiles::Load(const platform::AppProfile& profile)
{
    items_.clear();
    const common::RecentFileSettings settings(profile);
    // Reading stops at the first empty entry, and a duplicate after normalisation keeps only its
    // first place.
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        const std::string value = settings.File(i);
        if (value.empty())
            break;
        const std::filesystem::path path = std::filesystem::path(value).lexically_normal();
        if (std::find(items_.begin(), items_.end(), path) == items_.end())
            items_.push_back(path);
    }
}

void RecentFiles::Save(const platform::AppProfile& profile) const
{
    const common::RecentFileSettings settings(profile);
    // Every slot is written, and slots past the list are forgotten, so a shorter list leaves no
    // stale entries.
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        if (static_cast<size_t>(i) < items_.size())
            settings.SetFile(i, items_[static_cast<size_t>(i)].string());
        else
            settings.ForgetFile(i);
    }
}

} // namespace app
