// The main frame's option toggles and page-key choice (Edit > Quick
// Settings), and the keys its menus show beside their items.
#include "app/frame_ids.h"
#include "app/menu_keys.h"
#include "app/option_commands.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"

#include <wx/menu.h>

namespace app {

void CMainFrame::AppendOptionMenus(wxMenu* edit)
{
    auto* settings = new wxMenu;
    // The toggles are built from options_ as they stand now, so their first check marks match the
    // current settings.
    ApplyMenuModel(BuildOptionTogglesMenu(options_), settings);
    auto* pageKeys = new wxMenu;
    const MenuModel pageKeyItems = BuildPageKeyMenu(options_);
    // Consecutive radio items form one group, so checking one page-key choice clears the others.
    for (const MenuItemModel& item : pageKeyItems.Items())
        pageKeys->AppendRadioItem(item.id, wxString::FromUTF8(item.label), wxString::FromUTF8(item.prompt))
            ->Check(item.checked);
    settings->AppendSeparator();
    settings->AppendSubMenu(pageKeys, "Page &Keys", "How the Page Up and Page Down keys move");
    edit->AppendSubMenu(settings, "Quick &Settings", "Switch the player's options on or off");
}

bool CMainFrame::RunOptionMenuCommand(int id)
{
    // False for ids that are no option command, so the caller can try other handlers; the side
    // effects below follow only a handled command.
    if (!RunOptionCommand(options_, id))
        return false;
    switch (id) {
    case kCmdTogglePageNumbering:
        // The view and its go-to dialog number the pages the new way.
        if (view_)
            view_->SetPageNumbering(options_.pageNoOption != 0);
        // The panes are brought up to date whether or not there is a view.
        UpdatePanes();
        break;
    case kCmdToggleLiteBack:
        if (view_)
            view_->Refresh(false);
        break;
    default:
        break;
    }
    return true;
}

bool CMainFrame::UpdateOptionMenuCommand(int id, wxUpdateUIEvent& event)
{
    const OptionCommandState state = UpdateOptionCommand(options_, id);
    if (!state.handled)
        return false;
    // Every option command handled here stays enabled; only its check mark follows the state.
    event.Enable(true);
    event.Check(state.checked);
    return true;
}

void CMainFrame::ShowMenuKeys(wxMenu* menu)
{
    if (!menu)
        return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            ShowMenuKeys(item->GetSubMenu());
            continue;
        }
        if (item->IsSeparator())
            continue;
        const std::string key = MenuKeyText(FromWindowId(item->GetId()));
        const wxString label = item->GetItemLabel();
        // A label that already carries a tab keeps what it has, so a second call adds no second
        // key; items without key text are left alone.
        if (key.empty() || label.Contains('\t'))
            continue;
        item->SetItemLabel(label + '\t' + wxString::FromUTF8(key));
    }
}

void CMainFrame::ShowMenuKeys()
{
    // Each top-level menu, and through the recursion each submenu in it.
    if (wxMenuBar* bar = GetMenuBar())
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            ShowMenuKeys(bar->GetMenu(i));
}

} // namespace app
