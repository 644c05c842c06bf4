// Keys shown in the menus and access keys.
#include "app/menu_keys.h"

#include "app/accelerators.h"
#include "app/document_menus.h"
#include "app/commands/frame_ids.h"

#include <array>
#include <string_view>

namespace app {

namespace {

// One row of the table holds the command id, the text shown in the menu, and the key and modifier
// bits that ShownMenuKeys hands out for comparison with the accelerator table.
struct MenuKey {
    int command;
    std::string_view text;
    ShownKey key;
};

// One key per command: the plainest of its keys in the accelerator table.
constexpr std::array kMenuKeys{
    MenuKey{kCmdFileOpen, "Ctrl+O", {'O', kModCtrl}},
    MenuKey{kCmdPrint, "Ctrl+P", {'P', kModCtrl}},
    MenuKey{kCmdCopy, "Ctrl+C", {'C', kModCtrl}},
    MenuKey{kCmdFirstPage, "Ctrl+Home", {kKeyHome, kModCtrl}},
    MenuKey{kCmdPreviousPage, "Ctrl+PgUp", {kKeyPageUp, kModCtrl}},
    MenuKey{kCmdNextPage, "Ctrl+PgDn", {kKeyPageDown, kModCtrl}},
    MenuKey{kCmdLastPage, "Ctrl+End", {kKeyEnd, kModCtrl}},
    MenuKey{kCmdGoToPage, "G", {'G', 0}},
    MenuKey{kCmdJumpToMeasure, "J", {'J', 0}},
    MenuKey{kCmdZoomFirst, "F", {'F', 0}},
    MenuKey{kCmdZoomFirst + 1, "Shift+2", {'2', kModShift}},
    MenuKey{kCmdZoomFirst + 2, "Shift+3", {'3', kModShift}},
    MenuKey{kCmdZoomFirst + 3, "Shift+4", {'4', kModShift}},
    MenuKey{kCmdZoomFirst + 4, "Ctrl+2", {'2', kModCtrl}},
    MenuKey{kCmdZoomFirst + 5, "Ctrl+3", {'3', kModCtrl}},
    MenuKey{kCmdZoomFirst + 6, "Ctrl+4", {'4', kModCtrl}},
    MenuKey{kCmdFitIntoWindow, "I", {'I', 0}},
    MenuKey{kCmdFitWidth, "W", {'W', 0}},
    MenuKey{kCmdZoomOnBox, "B", {'B', 0}},
    MenuKey{kCmdCancelSelections, "Ctrl+A", {'A', kModCtrl}},
    MenuKey{kCmdPlay, "Space", {kKeySpace, 0}},
    MenuKey{kCmdFaster, "+", {'+', 0}},
    MenuKey{kCmdSlower, "-", {'-', 0}},
    MenuKey{kCmdATempo, "=", {'=', 0}},
    MenuKey{kCmdAdjustVolume, "Ctrl+V", {'V', kModCtrl}},
    MenuKey{kCmdManageMusic, "Ctrl+S", {'S', kModCtrl}},
    MenuKey{kCmdDigitalAudioFile, "D", {'D', 0}},
    MenuKey{kCmdPlaySourceFirst + 3, "R", {'R', 0}},
    MenuKey{kCmdGuitarChords, "Ctrl+H", {'H', kModCtrl}},
    MenuKey{kCmdNoteColor, "Ctrl+K", {'K', kModCtrl}},
    MenuKey{kCmdPlayBoxColor, "Ctrl+Shift+K", {'K', kModCtrl | kModShift}},
};

} // namespace

std::string MenuKeyText(int command)
{
    // Context help is answered before the table is searched, so it has menu text but never appears
    // in ShownMenuKeys.
    if (command == kCmdContextHelp)
        return "Shift+F1";
    // The table is scanned in order and the first row with the command wins.
    for (const MenuKey& entry : kMenuKeys) {
        if (entry.command == command)
            return std::string(entry.text);
    }
    return {};
}

// The pairs come back in table order, one per row, so the list has as many entries as kMenuKeys.
std::vector<std::pair<int, ShownKey>> ShownMenuKeys()
{
    std::vector<std::pair<int, ShownKey>> keys;
    for (const MenuKey& entry : kMenuKeys)
        keys.emplace_back(entry.command, entry.key);
    return keys;
}

char AccessKeyOf(const std::string& label)
{
    // The loop stops one short of the end, because a trailing "&" has no character after it and
    // marks nothing.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        // "&&" skips both ampersands, so in "Save && &Quit" the access key is 'Q', not the space.
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        const char key = label[i + 1];
        // Only ASCII lower-case letters are raised, and every other byte comes back as it is:
        // "&open" gives 'O' and "&1 File" gives '1'.
        return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    }
    return 0;
}

// `seen` holds one char per access key met so far. Labels without a key are ignored, and the first
// label with a given key is never reported: for "&Open", "&Options", "&Print", "&Other" the result
// is "&Options" and "&Other".
std::vector<std::string> DuplicateAccessKeys(const std::vector<std::string>& labels)
{
    std::vector<std::string> duplicates;
    std::string seen;
    for (const std::string& label : labels) {
        const char key = AccessKeyOf(label);
        if (key == 0)
            continue;
        if (seen.find(key) != std::string::npos)
            duplicates.push_back(label);
        else
            seen += key;
    }
    return duplicates;
}

} // namespace app
