// The toolkit-free menu description.
#include "app/menu_model.h"

namespace app {

// The returned reference points into `items_` and stays valid only until the next append, which
// may reallocate the vector.
MenuItemModel& MenuModel::Append(int id, std::string label, std::string prompt)
{
    MenuItemModel& item = items_.emplace_back();
    item.id = id;
    item.label = std::move(label);
    item.prompt = std::move(prompt);
    return item;
}

MenuItemModel& MenuModel::AppendCheck(int id, std::string label, bool checked, std::string prompt)
{
    MenuItemModel& item = Append(id, std::move(label), std::move(prompt));
    item.checkable = true;
    item.checked = checked;
    return item;
}

// A default item has id 0, which IsSeparator treats as a separator.
void MenuModel::AppendSeparator()
{
    items_.emplace_back();
}

const MenuItemModel* MenuModel::Find(int id) const
{
    for (const MenuItemModel& item : items_) {
        // The id != 0 test keeps Find(0) from returning a separator. When ids repeat, the first
        // item with that id is returned.
        if (item.id == id && id != 0)
            return &item;
    }
    return nullptr;
}

} // namespace app
