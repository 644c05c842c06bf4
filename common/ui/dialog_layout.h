// Moving and resizing dialog controls by offsets, as dialogs that grow or
// shrink their layout do. Missing dialogs, windows or controls make these do
// nothing.
#pragma once

class wxWindow;

namespace common {

// The direct child of `dialog` with `id`, or null.
wxWindow* GetDlgItem(wxWindow* dialog, int id);

// Moves control `id` of `dialog` by dx, dy in the dialog's client
// coordinates, keeping its size and stacking order.
void MoveDlgItem(wxWindow* dialog, int id, int dx, int dy);

// Grows control `id` of `dialog` by dx, dy, keeping its position.
void ResizeDlgItem(wxWindow* dialog, int id, int dx, int dy);

// Moves the right and bottom edges of `window` by dx, dy, keeping its
// position in `parent`'s client area. A size below 0 becomes 0.
void ResizeWindowBy(wxWindow* parent, wxWindow* window, int dx, int dy);

} // namespace common
