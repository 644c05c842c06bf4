// Work handed to the window thread.
#include "app/ui/window_thread.h"

#include <wx/app.h>

namespace app {

void RunOnWindowThread(std::function<void()> task)
{
    // The application outlives every window, so a late task never finds a
    // destroyed frame as its handler.
    if (wxTheApp && task)
        wxTheApp->CallAfter(std::move(task));
}

} // namespace app
