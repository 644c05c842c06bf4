// The drawing back-end decision.
#include "app/options/draw_backend_choice.h"

#include "app/options/app_options.h"

namespace app {

bool IsAntiAliasedUsable()
{
    return true;
}

bool DrawBackEndChoice::UseAntiAliased(int mode)
{
    if (state_ == 0)
        return false;
    if (mode == 2 || mode == 3)
        return false;
    if (state_ == 2)
        state_ = IsAntiAliasedUsable() ? 1 : 0;
    return state_ == 1;
}

DrawBackEnd DrawBackEndChoice::Choose(int mode)
{
    if (mode == 0 || mode == 1) {
        if (enhancedCache_ == 2)
            enhancedCache_ = options_.enhancedMode == 1 ? 1 : 0;
        mode = enhancedCache_ == 1 ? 4 : 2;
    }
    if (!UseAntiAliased(mode)) {
        // Page images are made the plain way too for the rest of the run.
        if (options_.enhancedMode == 1 && state_ == 0)
            options_.enhancedMode = 0;
        return DrawBackEnd::kPlain;
    }
    return DrawBackEnd::kAntiAliased;
}

void DrawBackEndChoice::Reset()
{
    enhancedCache_ = 2;
    state_ = 2;
}

} // namespace app
