// The notes lit while the music plays: which are lit, the line-free page
// they are drawn from, and their colours from the options.
#pragma once

#include "app/lit_notes_model.h"
#include "app/view_geometry.h"
#include "platform/gfx/surface.h"

#include <memory>
#include <vector>

struct _cairo;
class wxWindow;

namespace app {

class AppOptions;

class ViewLitNotes {
public:
    // `window` is the view, `geometry` its zoom and scroll position.
    ViewLitNotes(wxWindow& window, const ViewGeometry& geometry, const AppOptions& options)
        : window_(window), geometry_(geometry), options_(options)
    {
    }

    const std::vector<score::PageRect>& Notes() const { return notes_; }
    // A new page or the end of the music: no note is lit.
    void Clear() { notes_.clear(); }
    // The line-free page of the playing zoom; the performance exchanges it
    // with the pages it prepares.
    std::unique_ptr<platform::gfx::Surface>& Overlay() { return overlay_; }
    // Lights (`lit`) or puts out the notes at `rectangles`; what changed is repainted.
    void Light(const std::vector<score::PageRect>& rectangles, bool lit);
    // Paints the lit notes over the page.
    void Draw(struct _cairo* cr) const;

private:
    wxWindow& window_;
    const ViewGeometry& geometry_;
    const AppOptions& options_;
    std::vector<score::PageRect> notes_;
    std::unique_ptr<platform::gfx::Surface> overlay_; // the line-free page the lit notes are drawn from
};

} // namespace app
