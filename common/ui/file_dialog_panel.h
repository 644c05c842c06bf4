// A panel of our own below the desktop's file dialog (its shortcut buttons
// and check boxes), laid out in rows by our sizers: the dialog is made at
// least as wide and tall as the panel needs, so nothing of it is cut off.
#pragma once

#include <functional>

class wxFileDialog;
class wxWindow;

namespace common_ui {

// `build` creates the panel as a child of the window it is given (the
// dialog), with its sizer set, when the dialog is about to show.
using FileDialogPanelBuilder = std::function<wxWindow*(wxWindow* parent)>;

// False when the toolkit's dialog takes no extra controls.
bool SetFileDialogPanel(wxFileDialog& dialog, FileDialogPanelBuilder build);

} // namespace common_ui
