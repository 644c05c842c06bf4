// Drawing a page into an image with either back end.
#include "app/page_renderer.h"

#include "platform/gfx/dc.h"
#include "platform/gfx/graphics.h"
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"

#include <cmath>

using score::PageRect;

using score::DrawPageWithGdi;
using score::DrawPageWithGdiPlus;
using score::MtdFile;
using score::kPageCodeOk;

namespace app {

namespace gfx = platform::gfx;

// Turns the stored origin and size into corner form: a page area at left 100 and 12000 twips wide
// gives left 100, right 12100.
PageRect PageAreaOf(const MtdFile& file)
{
    const int left = file.GetPageAreaLeft(), top = file.GetPageAreaTop();
    return {left, top, left + file.GetPageAreaWidth(), top + file.GetPageAreaHeight()};
}

// The image size is the rectangle's twips times the zoom, rounded: 14400 twips at 0.05 pixels per
// twip makes 720 pixels. `drawResult` is set only when drawing ran; an early null return leaves it
// untouched.
std::unique_ptr<gfx::Surface> RenderPageImage(const MtdFile& file, const PageImageRequest& request, int* drawResult)
{
    PageRect rect = request.rect.IsEmpty() ? PageAreaOf(file) : request.rect.Normalized();
    const double scale = request.pixelsPerTwip;
    const int width = static_cast<int>(std::lround(rect.Width() * scale));
    const int height = static_cast<int>(std::lround(rect.Height() * scale));
    // A zero or tiny zoom rounds to 0 pixels and ends here.
    if (width < 1 || height < 1)
        return nullptr;
    auto surface = gfx::Surface::CreateImage(width, height);
    if (!surface)
        return nullptr;
    int result = kPageCodeOk;
    if (request.backEnd == DrawBackEnd::kAntiAliased) {
        gfx::Graphics graphics(*surface);
        // Moves twip (rect.left, rect.top) to pixel (0, 0) and scales the rest, so only the
        // requested part of the page lands in the image.
        graphics.SetPageTransform(gfx::Matrix{scale, 0, 0, scale, -rect.left * scale, -rect.top * scale});
        result = DrawPageWithGdiPlus(file, request.pageIndex, graphics, gfx::kOpaqueBlack, request.lineFree);
    } else {
        gfx::DeviceInfo info;
        info.width = width;
        info.height = height;
        // 1440 twips make an inch, so a zoom of 0.05 pixels per twip reports 72 dpi to the plain
        // drawing code.
        info.dpiX = info.dpiY = static_cast<int>(std::lround(scale * 1440));
        auto dc = gfx::DeviceContext::ForSurface(*surface, info);
        if (!dc)
            return nullptr;
        // Exact extents: the rectangle's twips onto the image's pixels.
        dc->SetMapMode(gfx::MM_ANISOTROPIC);
        dc->SetWindowOrg(rect.left, rect.top);
        dc->SetWindowExt(rect.Width(), rect.Height());
        dc->SetViewportOrg(0, 0);
        dc->SetViewportExt(width, height);
        result = DrawPageWithGdi(file, request.pageIndex, *dc, gfx::kBlack, request.lineFree);
    }
    if (drawResult)
        *drawResult = result;
    return surface;
}

} // namespace app
