// A drawing path kept in page units. Nothing is transformed while the path is
// built; the world transform in force when it is drawn applies, as a page's
// drawing code expects.
#pragma once

#include "platform/gfx/geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace platform::gfx {

enum class FillMode { Winding, Alternate };

// Drawing one page may take this many straight pieces (Path::EstimatedPieces;
// a glyph counts by its size, and a drawing counts the clip it applies again).
// Drawing past it is skipped: a damaged page would otherwise take time
// without bound. Real pages take a small part of it.
inline constexpr double kMaxPageWork = 4e6;

class Path {
public:
    enum class Kind : uint8_t { Move, Line, Curve, Close };
    struct Element {
        Kind kind;
        PointD p[3]; // Move/Line: p[0]; Curve: two control points and the end
    };

    // A piece of a flattened path: consecutive points, closed or open.
    struct Polyline {
        std::vector<PointD> points;
        bool closed = false;
    };

    FillMode fillMode = FillMode::Winding;

    // Lines and curves continue the open figure; when their start differs
    // from its last point a connecting line is added first.
    void AddLine(PointD from, PointD to);
    void AddBezier(PointD p0, PointD p1, PointD p2, PointD p3);
    // Arc of the ellipse in the box, from `startDegrees` sweeping `sweepDegrees`
    // (clockwise on the page for positive sweeps), as Bezier pieces.
    void AddArc(double left, double top, double width, double height, double startDegrees, double sweepDegrees);
    // Closed figures of their own.
    void AddRectangle(double x, double y, double w, double h);
    void AddEllipse(double left, double top, double width, double height);
    void AddPolygon(const PointD* points, int count);
    // Starts a figure explicitly (used by separate paths built from points).
    void StartFigure(PointD p);
    void LineTo(PointD p);
    void CurveTo(PointD c1, PointD c2, PointD end);
    void CloseFigure();

    bool Empty() const { return elements_.empty(); }
    const std::vector<Element>& Elements() const { return elements_; }
    bool FigureOpen() const { return figureOpen_; }

    // Straight pieces within `tolerance` page units of the curves.
    std::vector<Polyline> Flatten(double tolerance) const;
    // Sum of the distances between consecutive points of the flattened path.
    static double Length(const std::vector<Polyline>& pieces);

    // How many straight pieces drawing the path through `toDevice` takes, as
    // an estimate: one per line, and per curve as many as flattening it to a
    // tenth of a device pixel (cairo's default) takes. The time a fill or a
    // stroke costs grows with it.
    double EstimatedPieces(const Matrix& toDevice) const;

    // Bounding box of the points (control points included); false when empty.
    bool Bounds(PointD* low, PointD* high) const;

private:
    void ContinueFrom(PointD p);

    std::vector<Element> elements_;
    bool figureOpen_ = false;
    PointD last_{};
};

// Pieces drawing one glyph `emPixels` large takes: small glyphs come from
// the glyph cache, large ones are drawn as outlines that grow with them.
double GlyphPieces(double emPixels);

// Replaces the cairo context's current path with `path`, in the context's
// current user space.
void EmitPath(cairo_t* cr, const Path& path);

} // namespace platform::gfx
