// Page images: a page of the open score, or a part of it, drawn at a zoom
// into an image of its own. Safe on any thread: every render has its own
// surface and drawing device and only reads the score file.
#pragma once

#include "app/options/draw_backend_choice.h"
#include "app/view_geometry.h"
#include "platform/gfx/surface.h"

#include <memory>

namespace score {
class MtdFile;
} // namespace score

namespace app {

struct PageImageRequest {
    int pageIndex = 0;
    score::PageRect rect;              // page twips; empty: the whole page area
    double pixelsPerTwip = 0;   // the zoom
    bool lineFree = false;      // the overlay image of lit notes: no lines
    DrawBackEnd backEnd = DrawBackEnd::kAntiAliased;
};

// The image of `request`, white where the page draws nothing; null when its
// size is below one pixel or too large. `drawResult`, when given, receives
// the drawing code's result.
std::unique_ptr<platform::gfx::Surface> RenderPageImage(const score::MtdFile& file, const PageImageRequest& request,
                                                        int* drawResult = nullptr);

// The page area of the file as a rectangle.
score::PageRect PageAreaOf(const score::MtdFile& file);

} // namespace app
