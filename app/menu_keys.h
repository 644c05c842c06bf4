// The keys the menus show beside their items, taken from the accelerator
// table, and the access-key rule of a menu.
#pragma once

#include <string>
#include <vector>

namespace app {

// The key shown beside a command's menu item, in the toolkit's accelerator
// spelling ("Ctrl+PgDn", "Space", "Shift+2"); empty when the command has no
// key. Each one runs the same command through CommandForKey.
std::string MenuKeyText(int command);

// One shown key as CommandForKey takes it: the key and modifier bits.
struct ShownKey {
    int key = 0;
    int modifiers = 0;
};
// Every command with a shown key and the key, for checking the two tables agree.
std::vector<std::pair<int, ShownKey>> ShownMenuKeys();

// The access key of a label ("&" before a character, "&&" a plain "&"),
// upper-case; 0 when it has none.
char AccessKeyOf(const std::string& label);

// Labels of one menu that share an access key with an earlier one.
std::vector<std::string> DuplicateAccessKeys(const std::vector<std::string>& labels);

} // namespace app
