// The score view's screen without music.
#include "app/ui/no_music_screen.h"

#include "app/ui/splash_window.h"
#include "platform/environment.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cairo.h>

#include <memory>

namespace app {

namespace {

// The picture for the screen's depth, its key colour made transparent; made
// once per depth.
cairo_surface_t* NoMusicPicture()
{
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    // The cached picture and the depth it was made for; a change of screen depth rebuilds it, and
    // reset frees the old surface.
    static std::unique_ptr<cairo_surface_t, SurfaceDeleter> picture;
    static int pictureDepth = -1;
    const int depth = platform::Environment::Current().ScreenDepth();
    if (picture && depth == pictureDepth)
        return picture.get();
    wxColour key;
    const wxImage image = MakeSplashBitmap(depth, &key).ConvertToImage();
    // A failure leaves the cache as it was, so a later call tries again.
    if (!image.IsOk())
        return nullptr;
    const int width = image.GetWidth(), height = image.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Flushed before the pixels are written directly, and marked dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by cairo's stride, which can exceed four bytes times the width.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // wxImage data is packed RGB, three bytes per pixel.
            const unsigned char* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
            const bool transparent = p[0] == key.Red() && p[1] == key.Green() && p[2] == key.Blue();
            // ARGB32 is premultiplied; an opaque pixel needs no scaling, so (10, 20, 30) becomes
            // 0xFF0A141E, and a key-coloured pixel becomes all zero.
            row[x] = transparent ? 0u : 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
    cairo_surface_mark_dirty(surface);
    picture.reset(surface);
    pictureDepth = depth;
    return surface;
}

} // namespace

wxPoint NoMusicPictureOrigin(const wxSize& client, wxSize* size)
{
    cairo_surface_t* picture = NoMusicPicture();
    // Without a picture the size is zero and the origin is the client's centre.
    const wxSize pictureSize = picture ? wxSize(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture))
                                       : wxSize(0, 0);
    if (size)
        *size = pictureSize;
    // Integer halves: a 500×300 picture in an 800×600 client starts at (150, 150); a picture
    // larger than the client gets a negative origin.
    return wxPoint((client.x - pictureSize.x) / 2, (client.y - pictureSize.y) / 2);
}

void DrawNoMusicScreen(cairo_t* cr, const wxRect& clip, const wxSize& client, const std::string& text,
                       bool pictureShown)
{
    constexpr double kGrey = 128 / 255.0;
    // Save and restore keep the caller's source and font settings.
    cairo_save(cr);
    cairo_set_source_rgb(cr, kGrey, kGrey, kGrey);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_fill(cr);
    cairo_surface_t* picture = pictureShown ? NoMusicPicture() : nullptr;
    if (picture) {
        const wxPoint at = NoMusicPictureOrigin(client);
        cairo_set_source_surface(cr, picture, at.x, at.y);
        cairo_paint(cr);
        // The text in the same grey, on the picture.
        cairo_set_source_rgb(cr, kGrey, kGrey, kGrey);
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 18);
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        // The move sets the baseline, so adding the ascent puts the text's top at the offset: with
        // the picture at (150, 150) the baseline starts at (530, 206 + ascent).
        cairo_move_to(cr, at.x + kNoMusicTextX, at.y + kNoMusicTextY + font.ascent);
        cairo_show_text(cr, text.c_str());
    }
    cairo_restore(cr);
}

} // namespace app
