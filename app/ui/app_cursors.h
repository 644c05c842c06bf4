// The application's cursor table: the arrow and the three pointers of the
// score's hot spots (resources 143, 140 and 132), drawn once by the program.
#pragma once

#include <wx/cursor.h>

class wxWindow;

namespace app {

// Cursor 0 to 3 of the table; the arrow for any other index.
const wxCursor& AppCursor(int index);
// Makes cursor `index` the pointer over `window`.
void SetAppCursor(wxWindow* window, int index);

} // namespace app
