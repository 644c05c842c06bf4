// The application's cursor table: the arrow and the three pointers of the
// score's hot spots (cursor resources 143, 140 and 132), made once; a resource
// that cannot be made gives way to the desktop's pointer of the same meaning.
#pragma once

#include <wx/cursor.h>

class wxWindow;

namespace app {

// Cursor resource `resource` with its hot spot; an invalid cursor when the
// module has none or its picture cannot be read.
wxCursor LoadResourceCursor(int resource);
// Cursor 0 to 3 of the table; the arrow for any other index.
const wxCursor& AppCursor(int index);
// Makes cursor `index` the pointer over `window`.
void SetAppCursor(wxWindow* window, int index);

} // namespace app
