// An anti-aliased drawing context over a Surface: the services a page's
// drawing back end relies on that cairo lacks or does differently. Paths stay
// in page units and are transformed when drawn; the clip may exclude a path
// or follow a widened path (kept as a coverage mask); dashes are sized in pen
// widths. Every argument is checked, and a cairo context that still fails is
// replaced, so one bad operation never blanks the rest of a page.
#pragma once

#include "platform/gfx/fontsystem.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/path.h"
#include "platform/gfx/surface.h"

#include <cairo.h>

#include <limits>
#include <vector>

namespace platform::gfx {

// Cairo does work for every dash of a stroke, inside the surface or not: a
// stroke that would have more than this many is drawn solid.
inline constexpr double kMaxStrokeDashes = 10000;
// Clip steps and the path elements they hold, together. Every drawing applies
// the whole clip again, so a page that keeps narrowing it would cost more with
// each step; past these the clip leaves nothing visible (it only ever narrows).
inline constexpr size_t kMaxClipSteps = 16;
inline constexpr size_t kMaxClipElements = 200000;

enum class LineCap { Flat, Round, Square, Triangle };
enum class LineJoin { Miter, Bevel, MiterClipped, Round };

struct Pen {
    double width = 1.0; // page units; 0 draws one device pixel wide
    Argb color = kOpaqueBlack;
    LineCap cap = LineCap::Flat;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10.0;
    // Dash and gap lengths in pen widths (in page units for a pen of width
    // 0), empty for solid; dashes end flat.
    std::vector<double> dashPattern;
};

class Graphics {
public:
    explicit Graphics(Surface& target);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Surface& Target() { return target_; }

    // Page units to the surface's units (pixels, or points for PDF).
    void SetPageTransform(const Matrix& pageToDevice);
    const Matrix& PageTransform() const { return page_; }
    // The drawing's own transform, applied before the page transform.
    const Matrix& WorldTransform() const { return world_; }
    void SetWorldTransform(const Matrix& world);
    // Prepends `op` to the world transform (it acts on points first).
    void PrependWorld(const Matrix& op);
    PointD WorldToDevice(PointD p) const;
    PointD DeviceToWorld(PointD p) const;

    void Clear(Argb color);
    void FillPath(const Path& path, Argb color);
    void DrawPath(const Path& path, const Pen& pen);
    void DrawLine(PointD from, PointD to, const Pen& pen);
    void FillPolygon(const PointD* points, int count, Argb color, FillMode mode = FillMode::Alternate);

    void ResetClip();
    void IntersectClip(const Path& path);
    void ExcludeClip(const Path& path);
    // Intersects the clip with the area the pen covers when it strokes `path`.
    void IntersectClipWidened(const Path& path, const Pen& pen);
    bool HasClip() const { return !clip_.empty(); }

    // Glyphs from `origin` on the baseline, advancing along x; returns the
    // advance in page units (world units before the world transform).
    double DrawGlyphs(const Font& font, const uint32_t* glyphs, size_t count, PointD origin, Argb color);
    static double MeasureGlyphs(const Font& font, const uint32_t* glyphs, size_t count);

    // PDF: ends the page; the next drawing goes on a new one.
    void ShowPage();

    // How often a failed cairo context had to be replaced (tests).
    int Recoveries() const { return recoveries_; }

    // A new page's allowance of work (kMaxPageWork; without a page, drawing
    // is not counted); whether drawing ran out of it since.
    void ResetWork();
    bool WorkExhausted() const { return exhausted_; }

private:
    struct DeviceBox {
        double x0, y0, x1, y1;
    };
    struct ClipStep {
        enum Kind { Intersect, Exclude, IntersectWidened } kind;
        Path path;
        Matrix transform;
        Pen pen;
        DeviceBox box; // what an intersecting step can leave visible
    };

    Matrix Current() const { return world_.Then(page_); }
    bool Prepare(const Matrix& transform, DeviceBox* box, const Path* path, double margin);
    template <class Draw> void Paint(const DeviceBox& box, Draw&& draw);
    // False (and the clip left empty) when one more step would be too much.
    bool RoomForClipStep(const Path& path);
    // Takes `pieces` and the clip's own from the allowance; false when it has run out.
    bool Charge(double pieces);
    void ApplyIntersectionClip();
    cairo_pattern_t* ClipMask();
    void ForgetMask();
    void CheckContext();
    static void EmitPath(cairo_t* cr, const Path& path);
    static void SetPen(cairo_t* cr, const Pen& pen, double dashUnit);
    static void SetColor(cairo_t* cr, Argb color);

    Surface& target_;
    cairo_t* cr_ = nullptr;
    Matrix page_;
    Matrix world_;
    std::vector<ClipStep> clip_;
    bool clipNeedsMask_ = false;
    cairo_pattern_t* mask_ = nullptr;
    int recoveries_ = 0;
    double workLeft_ = std::numeric_limits<double>::infinity(); // until a page starts
    double clipWork_ = 0; // pieces every drawing applies again as its clip
    bool exhausted_ = false;
};

} // namespace platform::gfx
