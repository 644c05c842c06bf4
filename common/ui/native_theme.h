// The toolkit's native renderer as the visual-styles library, and the
// toolkit's versions for the library-version query. The program installs
// both once at start-up, before any window draws.
#pragma once

#include "common/theme.h"

#include <memory>

namespace common {

// A ThemeLibrary that draws the parts the program's controls use (push and
// tool buttons, check and radio boxes, combo-box buttons, header items, tree
// glyphs, progress bars, text fields) with wxRendererNative.
std::unique_ptr<ThemeLibrary> MakeNativeThemeLibrary();

// CThemeApi::Global() gets the native library.
void InstallNativeTheme();

// Registers the toolkit's versions for GetDllFileVersion: the desktop
// toolkit's (GTK) under the common-controls, common-dialog and shell library
// names and its own name, wxWidgets' under its name.
void RegisterToolkitVersions();

} // namespace common
