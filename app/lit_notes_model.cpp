// Lighting and putting out the sounding notes.
#include "app/lit_notes_model.h"

#include <algorithm>

using score::PageRect;

namespace app {

// Each rectangle is looked up in `litNotes` by a linear search, so repeats in `rectangles` count
// only once: lighting the same rectangle twice adds it once and reports it once.
std::vector<PageRect> LightNotes(std::vector<PageRect>& litNotes, const std::vector<PageRect>& rectangles, bool lit)
{
    std::vector<PageRect> changed;
    for (const PageRect& rect : rectangles) {
        if (rect.left < 0)
            continue;
        auto at = std::find(litNotes.begin(), litNotes.end(), rect);
        // Skip a rectangle that is already in the wanted state, whether lit and found or put out
        // and absent. For example, lighting a note that is already lit reports nothing, so that
        // note is not repainted.
        if (lit == (at != litNotes.end()))
            continue;
        if (lit)
            litNotes.push_back(rect);
        else
            litNotes.erase(at);
        changed.push_back(rect);
    }
    return changed;
}

} // namespace app
