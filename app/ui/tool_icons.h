// The toolbar's pictures, drawn by the program itself.
#pragma once

#include <wx/bitmap.h>

namespace app {

inline constexpr int kToolIconSize = 24;

enum class ToolIcon {
    kPlay, kStop, kPrevious, kNext, kCancel, kZoomBox, kFitWindow, kFitWidth, kPause, kVolume, kManage, kOnline,
    kBack, kOnward
};

wxBitmap MakeToolIcon(ToolIcon icon);

} // namespace app
