// Page images for playback: a page of the score drawn by the score engine
// into an image of its own, at the view's scale. Safe on the page-image
// worker thread: each image has its own drawing device.
#pragma once

#include "platform/gfx/surface.h"

#include <memory>

namespace score {
class MtdFile;
} // namespace score

namespace playback {

// Page `page` of `file` at `pixelsPerTwip`, white paper: the page as the
// view shows it (kPageImageKind), or without lines, the mask that lit notes
// are drawn through (kPageMaskKind). Null when the page does not exist or
// the image cannot be made.
std::unique_ptr<platform::gfx::Surface> RenderPageImage(const score::MtdFile& file, int page, double pixelsPerTwip, int kind);

} // namespace playback
