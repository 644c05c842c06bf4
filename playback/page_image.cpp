// Drawing a page into an image for playback.
#include "playback/page_image.h"

#include "playback/performance_view.h"
#include "platform/gfx/graphics.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"

#include <cmath>

namespace playback {

using score::DrawPageWithGdiPlus;
using score::MtdFile;

std::unique_ptr<platform::gfx::Surface> RenderPageImage(const MtdFile& file, int page, double pixelsPerTwip, int kind)
{
    namespace gfx = platform::gfx;
    if (page < 0 || page >= file.PageCount() || !(pixelsPerTwip > 0) || (kind != kPageImageKind && kind != kPageMaskKind))
        return nullptr;
    const double width = std::ceil(file.GetPageWidth() * pixelsPerTwip);
    const double height = std::ceil(file.GetPageHeight() * pixelsPerTwip);
    if (width > gfx::Surface::kMaxImageSide || height > gfx::Surface::kMaxImageSide)
        return nullptr;
    std::unique_ptr<gfx::Surface> image = gfx::Surface::CreateImage(static_cast<int>(width), static_cast<int>(height));
    if (!image)
        return nullptr;
    {
        gfx::Graphics graphics(*image);
        graphics.SetPageTransform(gfx::Matrix::Scaling(pixelsPerTwip, pixelsPerTwip));
        // Damaged drawing code still leaves what was drawn before it: the
        // page shows as far as it goes, as on screen.
        DrawPageWithGdiPlus(file, page, graphics, gfx::kOpaqueBlack, kind == kPageMaskKind);
    }
    return image;
}

} // namespace playback
