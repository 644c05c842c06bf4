// Drawing targets: an image in memory (saved as PNG) or a PDF document of
// vector pages (printing and print to file).
#pragma once

#include "platform/gfx/geometry.h"

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <string>

namespace platform::gfx {

class Surface {
public:
    // A width x height pixel image filled with `background`. nullptr when the
    // size is not positive or too large to allocate safely.
    static std::unique_ptr<Surface> CreateImage(int width, int height, Argb background = kOpaqueWhite);
    // A PDF file whose first page is widthPoints x heightPoints.
    static std::unique_ptr<Surface> CreatePdf(const std::filesystem::path& file, double widthPoints,
                                              double heightPoints);
    // A vector surface in points made by someone else (a printer's page, a
    // recording); the new object holds its own reference to it.
    static std::unique_ptr<Surface> WrapVector(cairo_surface_t* native, double widthPoints, double heightPoints);

    // Largest image side and area we make: a page at 1200 dpi still fits.
    static constexpr int kMaxImageSide = 20000;
    static constexpr long long kMaxImagePixels = 200'000'000;

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    cairo_surface_t* Native() const { return surface_; }
    bool IsVector() const { return vector_; }
    // Pixels for images, points for PDF.
    double Width() const { return width_; }
    double Height() const { return height_; }

    // PDF: the size of the pages that follow.
    void SetPageSize(double widthPoints, double heightPoints);

    // Images: the colour of one pixel (not premultiplied), 0 outside.
    Argb Pixel(int x, int y) const;
    bool WritePng(const std::filesystem::path& file) const;
    // Completes the document (PDF); false when writing failed.
    bool Finish();

private:
    Surface() = default;
    cairo_surface_t* surface_ = nullptr;
    bool vector_ = false;
    double width_ = 0, height_ = 0;
};

// Names a PDF document's title in its metadata; other surfaces have none.
void SetDocumentTitle(cairo_surface_t* target, const std::string& title);

} // namespace platform::gfx
