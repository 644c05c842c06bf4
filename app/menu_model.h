// MenuModel: the items of one menu as ids, labels and status-bar prompts,
// built without the toolkit and applied to a wxMenu by the frame.
#pragma once

#include <string>
#include <vector>

namespace app {

struct MenuItemModel {
    int id = 0;               // 0 for a separator
    std::string label;        // UTF-8, "&" marks the mnemonic
    std::string prompt;       // the status bar's text while the item is tracked
    bool checkable = false;
    bool checked = false;
    bool enabled = true;

    bool IsSeparator() const { return id == 0; }
};

class MenuModel {
public:
    MenuItemModel& Append(int id, std::string label, std::string prompt = {});
    MenuItemModel& AppendCheck(int id, std::string label, bool checked, std::string prompt = {});
    void AppendSeparator();

    const std::vector<MenuItemModel>& Items() const { return items_; }
    std::vector<MenuItemModel>& Items() { return items_; }
    const MenuItemModel* Find(int id) const;
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Whether the submenu holding these items is enabled in its parent.
    bool enabled = true;

private:
    std::vector<MenuItemModel> items_;
};

} // namespace app
