/*
 * Creates cairo drawing targets and wraps them in Surface objects, each holding exactly one cairo
 * reference that its destructor drops. Image surfaces draw into ARGB32 memory from the shared
 * ImageMemory pool. The pool block is tied to the cairo surface as user data, so it is handed back
 * only when cairo destroys the surface, even if a pattern outlives the Surface. PDF surfaces are
 * created on a file or wrap an existing vector surface. Pixel and WritePng answer only for images.
 * SetPageSize takes effect only on vector surfaces, and Finish completes a PDF.
 */
#include "platform/gfx/surface.h"

#include "platform/gfx/image_memory.h"

#include <cairo-pdf.h>

namespace platform::gfx {

namespace {

// An image's pixels go back to the pool when cairo lets the surface go,
// which may be after the Surface object is gone (a pattern may hold it).
struct PooledPixels {
    void* data = nullptr;
    // The size Allocate reported back, passed unchanged to Release.
    size_t capacity = 0;
};

// cairo tells user data apart by the key's address; the key's value is never read.
const cairo_user_data_key_t kPixelsKey{};

// Runs as cairo's destroy callback for the user data, or directly when attaching it failed; it
// frees both the pool block and its holder.
void ReturnPixels(void* pixels)
{
    auto* owned = static_cast<PooledPixels*>(pixels);
    ImageMemory::Shared().Release(owned->data, owned->capacity);
    delete owned;
}

} // namespace

std::unique_ptr<Surface> Surface::CreateImage(int width, int height, Argb background)
{
    // The sides are bounded before they are multiplied, and the area is computed in long long. For
    // example, 20000 x 20000 = 4e8 is over kMaxImagePixels (2e8) and is refused rather than
    // overflowing int.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide
        || static_cast<long long>(width) * height > kMaxImagePixels)
        return nullptr;
    // cairo's row length in bytes: 4 per pixel, rounded up to its alignment. A non-positive value
    // means cairo rejects the width.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0)
        return nullptr;
    auto* pixels = new PooledPixels;
    // For example, a width of 1000 gives a 4000-byte stride, and a height of 500 then needs
    // 2,000,000 bytes.
    pixels->data = ImageMemory::Shared().Allocate(static_cast<size_t>(stride) * static_cast<size_t>(height),
                                                  &pixels->capacity);
    if (!pixels->data) {
        delete pixels;
        return nullptr;
    }
    cairo_surface_t* native = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels->data),
                                                                  CAIRO_FORMAT_ARGB32, width, height, stride);
    // When creation or attaching fails, cairo never took the block. The surface is destroyed
    // first, then the pixels are returned by hand.
    if (cairo_surface_status(native) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(native, &kPixelsKey, pixels, ReturnPixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(native);
        ReturnPixels(pixels);
        return nullptr;
    }
    std::unique_ptr<Surface> surface(new Surface);
    surface->surface_ = native;
    surface->width_ = width;
    surface->height_ = height;
    cairo_t* cr = cairo_create(native);
    // SOURCE stores the background as given, alpha included, instead of blending it over whatever
    // the memory held.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Argb keeps alpha in the top byte, then red, green and blue. For 0xFF336699, alpha is 1.0 and
    // red is 0x33/255.
    cairo_set_source_rgba(cr, ((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                          (background & 0xFF) / 255.0, (background >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

std::unique_ptr<Surface> Surface::CreatePdf(const std::filesystem::path& file, double widthPoints,
                                            double heightPoints)
{
    // Written negated so that NaN sizes fail too, since every comparison with NaN is false.
    if (!(widthPoints > 0 && heightPoints > 0 && widthPoints < 1e5 && heightPoints < 1e5))
        return nullptr;
    // On failure cairo returns an error surface rather than null, so the status decides, and that
    // surface still needs destroying.
    cairo_surface_t* native = cairo_pdf_surface_create(file.c_str(), widthPoints, heightPoints);
    if (cairo_surface_status(native) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(native);
        return nullptr;
    }
    std::unique_ptr<Surface> surface(new Surface);
    surface->surface_ = native;
    surface->vector_ = true;
    surface->width_ = widthPoints;
    surface->height_ = heightPoints;
    return surface;
}

std::unique_ptr<Surface> Surface::WrapVector(cairo_surface_t* native, double widthPoints, double heightPoints)
{
    if (!native || cairo_surface_status(native) != CAIRO_STATUS_SUCCESS
        || !(widthPoints > 0 && heightPoints > 0 && widthPoints < 1e5 && heightPoints < 1e5))
        return nullptr;
    std::unique_ptr<Surface> surface(new Surface);
    // The caller keeps its own reference; the destructor drops only this one.
    surface->surface_ = cairo_surface_reference(native);
    surface->vector_ = true;
    surface->width_ = widthPoints;
    surface->height_ = heightPoints;
    return surface;
}

Surface::~Surface()
{
    if (surface_)
        cairo_surface_destroy(surface_);
}

void Surface::SetPageSize(double widthPoints, double heightPoints)
{
    // Images and out-of-range sizes are ignored without notice.
    if (!vector_ || !(widthPoints > 0 && heightPoints > 0 && widthPoints < 1e5 && heightPoints < 1e5))
        return;
    // Any other vector surface would be put in an error state.
    if (cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_PDF)
        cairo_pdf_surface_set_size(surface_, widthPoints, heightPoints);
    // The stored size changes even for vector surfaces other than PDF, whose native page size
    // stays as it was.
    width_ = widthPoints;
    height_ = heightPoints;
}

Argb Surface::Pixel(int x, int y) const
{
    if (vector_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    // Pending drawing must reach memory before the raw bytes are read.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // ARGB32 stores each pixel as one native-endian 32-bit word, with alpha in the top byte.
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + x * 4);
    uint32_t a = p >> 24;
    // Fully transparent pixels read as 0; un-premultiplying would divide by zero.
    if (a == 0)
        return 0;
    // Divides a premultiplied channel by alpha, rounded to nearest. With alpha 128 and a stored
    // 64: (64*255 + 64) / 128 = 128.
    auto un = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
    return MakeArgb(static_cast<uint8_t>(a), un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
}

bool Surface::WritePng(const std::filesystem::path& file) const
{
    if (vector_)
        return false;
    return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool Surface::Finish()
{
    // Finishing writes out the document; a failed write shows up in the surface status afterwards.
    cairo_surface_finish(surface_);
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

void SetDocumentTitle(cairo_surface_t* target, const std::string& title)
{
    // Empty titles and surfaces other than PDF are passed over.
    if (target && !title.empty() && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF)
        cairo_pdf_surface_set_metadata(target, CAIRO_PDF_METADATA_TITLE, title.c_str());
}

} // namespace platform::gfx
