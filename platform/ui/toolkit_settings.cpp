#include "platform/ui/toolkit_settings.h"

#include <cstdlib>

namespace platform {

void ApplyToolkitSettings()
{
    // Scroll bars that stay visible: overlay ones hide until hovered, so a
    // text that scrolls (the licence, the support report) looks complete.
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
    // Nothing here draws with OpenGL: without this the toolkit loads the
    // display's GL driver at start on some servers, tens of megabytes and
    // hundreds of milliseconds.
    setenv("GDK_GL", "disable", 0);
}

} // namespace platform
