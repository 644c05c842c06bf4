// A device context: the classic Windows drawing model over a cairo surface,
// for the plain drawing back end, the view, printing and the title block.
// Logical coordinates pass through a mapping mode (window and viewport
// origins and extents) to integer device units; a context keeps a current
// position, selected pen, brush, font and bitmap, a path bracket, a clip
// region in device units, text alignment and colours, and saves and restores
// all of it. Drawing is aliased, pixel for pixel, as such contexts draw.
//
// Device units are pixels for images and memory bitmaps; for a PDF surface
// they are dots of the resolution the creator gives, scaled to points.
#pragma once

#include "platform/gfx/dc_objects.h"
#include "platform/gfx/path.h"
#include "platform/gfx/surface.h"

#include <cairo.h>

#include <functional>
#include <memory>
#include <string_view>
#include <limits>
#include <vector>

namespace platform::gfx {

// What GetDeviceCaps reports, in device units unless said otherwise.
struct DeviceInfo {
    int width = 0, height = 0; // HORZRES, VERTRES: the printable area
    int dpiX = 96, dpiY = 96;  // LOGPIXELSX, LOGPIXELSY
    bool printer = false;
    // The whole paper and where the printable area sits on it; a display
    // has no margins (the paper equals the area).
    int physicalWidth = 0, physicalHeight = 0;
    int physicalOffsetX = 0, physicalOffsetY = 0;
    int bitsPerPixel = 32;
};

struct TextMetrics {
    int32_t height = 0, ascent = 0, descent = 0;
    int32_t internalLeading = 0, externalLeading = 0;
    int32_t averageCharWidth = 0;
};

class DeviceContext {
public:
    // A context drawing on `surface` (not owned) with the capabilities given;
    // width and height 0 take the surface's size at the given resolution.
    static std::unique_ptr<DeviceContext> ForSurface(Surface& surface, DeviceInfo info);
    // A context on a cairo surface the caller keeps alive (a window's paint
    // surface); its device units are the surface's units. Other than image
    // surfaces need their width and height in `info`.
    static std::unique_ptr<DeviceContext> ForCairoSurface(cairo_surface_t* target, DeviceInfo info);
    // A memory context like `reference` (or a display at 96 dpi) with a
    // one-pixel monochrome bitmap selected.
    static std::unique_ptr<DeviceContext> CreateCompatibleDC(const DeviceContext* reference);
    // A bitmap that suits this context: monochrome when the context holds a
    // monochrome bitmap, else colour.
    BitmapHandle CreateCompatibleBitmap(int width, int height) const;

    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // ---- mapping ----
    int SetMapMode(int mode);
    int GetMapMode() const { return state_.mapMode; }
    Point SetWindowOrg(int32_t x, int32_t y);
    Point SetViewportOrg(int32_t x, int32_t y);
    Point OffsetWindowOrg(int32_t dx, int32_t dy);
    Point OffsetViewportOrg(int32_t dx, int32_t dy);
    // Extents change only in MM_ISOTROPIC and MM_ANISOTROPIC; a zero
    // extent is refused. Return the previous extent.
    Size SetWindowExt(int32_t cx, int32_t cy);
    Size SetViewportExt(int32_t cx, int32_t cy);
    Size ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    Size ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    Point GetWindowOrg() const { return state_.windowOrg; }
    Point GetViewportOrg() const { return state_.viewportOrg; }
    Size GetWindowExt() const { return state_.windowExt; }
    Size GetViewportExt() const { return state_.viewportExt; }
    Point LPtoDP(Point p) const;
    Point DPtoLP(Point p) const;
    // Logical to device without rounding.
    PointD LogicalToDevice(double x, double y) const;
    PointD DeviceToLogical(double x, double y) const;

    int GetDeviceCaps(int index) const;

    // ---- objects and modes ----
    PenHandle SelectPen(PenHandle pen);
    BrushHandle SelectBrush(BrushHandle brush);
    FontHandle SelectFont(FontHandle font);
    // Memory contexts only: draws into `bitmap` from now on; nullptr refused.
    BitmapHandle SelectBitmap(BitmapHandle bitmap);
    const PenHandle& CurrentPen() const { return state_.pen; }
    const FontHandle& CurrentFont() const { return state_.font; }

    // The colour the device shows for `color`: itself, or black or white on
    // a monochrome bitmap.
    ColorRef GetNearestColor(ColorRef color) const { return Realize(color); }
    ColorRef SetTextColor(ColorRef color);
    ColorRef GetTextColor() const { return state_.textColor; }
    ColorRef SetBkColor(ColorRef color);
    int SetBkMode(int mode);
    unsigned SetTextAlign(unsigned align);
    int SetPolyFillMode(int mode);
    int SetROP2(int mode);
    double SetMiterLimit(double limit);

    // ---- lines and shapes (into the path while a bracket is open) ----
    Point MoveTo(int32_t x, int32_t y);
    Point GetCurrentPosition() const { return state_.position; }
    bool LineTo(int32_t x, int32_t y);
    bool PolylineTo(const Point* points, int count);
    bool Polyline(const Point* points, int count);
    // Groups of connected lines in one call; counts[i] points each.
    bool PolyPolyline(const Point* points, const int* counts, int groups);
    // Count must be 3 × n: control, control, end for each curve.
    bool PolyBezierTo(const Point* points, int count);
    bool PolyBezier(const Point* points, int count);
    // Line from the current position to the arc's start, then the arc of
    // radius r about (x, y), angles in degrees counter-clockwise from the
    // x axis (logical y taken as growing downward, as on a screen).
    bool AngleArc(int32_t x, int32_t y, uint32_t radius, double startDegrees, double sweepDegrees);
    bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool Polygon(const Point* points, int count);
    // Fills with the brush; right and bottom edges excluded.
    int FillRect(const Rect& rect, const BrushHandle& brush);
    bool PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
    ColorRef SetPixel(int32_t x, int32_t y, ColorRef color);
    // Colour at a logical point; 0xFFFFFFFF outside the surface or on PDF.
    ColorRef GetPixel(int32_t x, int32_t y) const;

    // ---- paths ----
    bool BeginPath();
    bool EndPath();
    bool AbortPath();
    bool CloseFigure();
    bool InPathBracket() const { return state_.pathOpen; }
    bool StrokePath();
    bool FillPath();
    bool StrokeAndFillPath();
    // The finished path becomes (or combines with) the clip region.
    bool SelectClipPath(int mode);
    // The finished path as a region in device units; the path is used up.
    std::unique_ptr<GdiRegion> PathToRegion();

    // ---- clipping (regions in device units) ----
    // nullptr removes the clip.
    int SelectClipRgn(const GdiRegion* region);
    int ExtSelectClipRgn(const GdiRegion* region, int mode);
    int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Logical bounds of what may be drawn.
    int GetClipBox(Rect* box) const;
    bool HasClip() const { return state_.clip != nullptr; }
    // Regions given in logical units (rectangles mapped corner by corner).
    bool FillRgn(const GdiRegion& region, const BrushHandle& brush);
    bool PaintRgn(const GdiRegion& region);

    // ---- text (Windows-1252 bytes, or characters) ----
    // At (x, y), or at the current position with TA_UPDATECP (which then
    // moves past the text).
    bool TextOut(int32_t x, int32_t y, std::string_view text);
    bool TextOutW(int32_t x, int32_t y, std::u32string_view text);
    Size GetTextExtent(std::string_view text) const;
    Size GetTextExtentW(std::u32string_view text) const;
    bool GetTextMetrics(TextMetrics* metrics) const;
    // Formatted text in a rectangle: lines, word wrap, alignment; returns
    // the height of the text in logical units (0 on failure). DT_CALCRECT
    // only measures and sets the rectangle's right and bottom.
    int DrawText(std::string_view text, Rect* rect, unsigned format);

    // ---- saving ----
    // Returns the new save level (1 for the first), 0 on failure.
    int SaveDC();
    // A positive level restores that save; a negative one counts back.
    bool RestoreDC(int level);

    // ---- bitmaps ----
    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source, int32_t sx,
                int32_t sy, uint32_t rop);

    // PDF: ends the page; later drawing goes on a new one.
    void EndPage();
    const DeviceInfo& Info() const { return info_; }

    // A new page's allowance of work (kMaxPageWork; without a page, drawing
    // is not counted); whether drawing ran out of it since (what would have
    // taken more was not drawn).
    void ResetWork();
    bool WorkExhausted() const { return exhausted_; }

private:
    struct State {
        int mapMode = MM_TEXT;
        Point windowOrg, viewportOrg;
        Size windowExt{1, 1}, viewportExt{1, 1};
        PenHandle pen;
        BrushHandle brush;
        FontHandle font;
        BitmapHandle bitmap;
        ColorRef textColor = kBlack, bkColor = kWhite;
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int fillMode = ALTERNATE;
        int rop2 = R2_COPYPEN;
        double miterLimit = 10.0;
        Point position;
        std::shared_ptr<const GdiRegion> clip; // device units; null: none
        bool pathOpen = false;
        std::shared_ptr<Path> path; // device units, a finished or open bracket
    };

    DeviceContext(cairo_surface_t* target, DeviceInfo info, double deviceToSurface);
    void Retarget(cairo_surface_t* target);
    PointD ToDevice(int32_t x, int32_t y) const; // rounded to whole device units
    double DeviceScaleX() const;
    double DeviceScaleY() const;
    Path& OpenPath();
    void AddLineToPath(Path& path, PointD from, PointD to);
    Rect DeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    Rect DeviceBounds() const;
    void ApplyClip(cairo_t* cr) const;
    // Takes `pieces` and the clip's own from the allowance; false when it has run out.
    bool Charge(double pieces);
    // Draws with the context's raster operation: `emit` builds and paints
    // in device units on the cairo context it is given.
    void Render(ColorRef color, const std::function<void(cairo_t*)>& emit);
    void StrokeDevicePath(const Path& path);
    void FillDevicePath(const Path& path, const BrushHandle& brush, int fillMode);
    void SetStroke(cairo_t* cr, const GdiPen& pen, bool* offset) const;
    bool IsMonochrome() const { return state_.bitmap && state_.bitmap->IsMonochrome(); }
    ColorRef Realize(ColorRef color) const;
    int SetClip(std::shared_ptr<const GdiRegion> region);
    bool TextOutDevice(PointD origin, std::u32string_view text, bool updatePosition);
    std::vector<uint32_t> Glyphs(const GdiFont& font, std::u32string_view text) const;
    double FontEmDevice(const GdiFont& font) const;
    cairo_scaled_font_t* ScaledFont(const GdiFont& font, double em, double angleRadians) const;
    double DeviceAdvance(const GdiFont& font, const std::vector<uint32_t>& glyphs) const;

    cairo_surface_t* target_ = nullptr; // not owned (the surface or the selected bitmap's)
    cairo_t* cr_ = nullptr;
    DeviceInfo info_;
    double deviceToSurface_ = 1.0;
    bool memory_ = false;
    bool vector_ = false;
    State state_;
    std::vector<State> saved_;
    double workLeft_ = std::numeric_limits<double>::infinity(); // until a page starts
    bool exhausted_ = false;
};

} // namespace platform::gfx
