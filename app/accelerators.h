// The program's accelerator table: which key, with which modifiers, runs
// which command of the main window.
#pragma once

namespace app {

// Modifier bits.
inline constexpr int kModShift = 1;
inline constexpr int kModCtrl = 2;

// Keys outside the printable characters.
enum AcceleratorKey : int {
    kKeyHome = 0x10000,
    kKeyEnd,
    kKeyPageUp,
    kKeyPageDown,
    kKeyUp,
    kKeyDown,
    kKeyLeft,
    kKeyRight,
    kKeyEnter,
    kKeySpace,
    kKeyInsert,
};

// The command of a key ('A' to 'Z' and '0' to '9' as upper-case characters,
// else one of AcceleratorKey) with modifiers; 0 when none.
int CommandForKey(int key, int modifiers);

} // namespace app
