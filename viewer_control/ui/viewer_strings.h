// The viewer control's own string table: the texts its core and windows show,
// by the ids the control uses (a table of its own, apart from the program's).
#pragma once

namespace viewer {

// The text of the control's string `id`, or nullptr when it has none.
const char* ViewerString(unsigned id);

} // namespace viewer
