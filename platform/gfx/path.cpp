/*
 * Builds paths as a list of move, line, cubic curve and close elements. It tracks the last point
 * and whether a figure is open, so each add call either joins the current figure or starts a new
 * one. Arcs and ellipses become cubic curves when added, and Flatten turns curves into polylines
 * by recursive midpoint subdivision for Length to measure. EstimatedPieces and GlyphPieces give
 * the work estimates that Graphics charges, Bounds gives the control-point box it checks against
 * the device, and EmitPath replays the elements into a cairo context.
 */
#include "platform/gfx/path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::gfx {

namespace {

// Subdivision stops here even for absurd curves, so a damaged page cannot
// make one curve cost unbounded work.
constexpr int kMaxSubdivisionDepth = 12;

// Appends only the end points of the flattened pieces, never p0, which the caller has already
// placed.
void FlattenBezier(std::vector<PointD>& out, PointD p0, PointD p1, PointD p2, PointD p3, double tolerance, int depth)
{
    // Distance of the control points from the chord bounds the curve's deviation.
    double dx = p3.x - p0.x, dy = p3.y - p0.y;
    // Each cross product is a control point's distance from the chord times the chord length, so
    // the test below means dist1 + dist2 ≤ tolerance without a square root.
    double d1 = std::fabs((p1.x - p3.x) * dy - (p1.y - p3.y) * dx);
    double d2 = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    double chord2 = dx * dx + dy * dy;
    bool flat;
    // For a chord of almost no length, the control points' distance from the start decides
    // instead.
    if (chord2 < 1e-12) {
        double e1 = std::hypot(p1.x - p0.x, p1.y - p0.y), e2 = std::hypot(p2.x - p0.x, p2.y - p0.y);
        flat = std::max(e1, e2) <= tolerance;
    } else {
        flat = (d1 + d2) * (d1 + d2) <= tolerance * tolerance * chord2;
    }
    // The depth cap limits one curve to 2^12 = 4096 pieces, and a non-finite chord stops at once.
    if (flat || depth >= kMaxSubdivisionDepth || !std::isfinite(chord2)) {
        out.push_back(p3);
        return;
    }
    // De Casteljau split at t = 0.5 into two cubics that meet at mid.
    PointD p01{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, p12{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    PointD p23{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    PointD p012{(p01.x + p12.x) / 2, (p01.y + p12.y) / 2}, p123{(p12.x + p23.x) / 2, (p12.y + p23.y) / 2};
    PointD mid{(p012.x + p123.x) / 2, (p012.y + p123.y) / 2};
    FlattenBezier(out, p0, p01, p012, mid, tolerance, depth + 1);
    FlattenBezier(out, mid, p123, p23, p3, tolerance, depth + 1);
}

} // namespace

void Path::ContinueFrom(PointD p)
{
    if (!figureOpen_) {
        StartFigure(p);
    } else if (p.x != last_.x || p.y != last_.y) {
        LineTo(p);
    }
}

void Path::StartFigure(PointD p)
{
    elements_.push_back({Kind::Move, {p, {}, {}}});
    figureOpen_ = true;
    last_ = p;
}

void Path::LineTo(PointD p)
{
    if (!figureOpen_) {
        StartFigure(p);
        return;
    }
    elements_.push_back({Kind::Line, {p, {}, {}}});
    last_ = p;
}

void Path::CurveTo(PointD c1, PointD c2, PointD end)
{
    // Without an open figure, the curve starts at the last point recorded.
    if (!figureOpen_)
        StartFigure(last_);
    elements_.push_back({Kind::Curve, {c1, c2, end}});
    last_ = end;
}

void Path::CloseFigure()
{
    // Closing twice adds only one close element.
    if (figureOpen_) {
        elements_.push_back({Kind::Close, {}});
        figureOpen_ = false;
    }
}

void Path::AddLine(PointD from, PointD to)
{
    ContinueFrom(from);
    LineTo(to);
}

void Path::AddBezier(PointD p0, PointD p1, PointD p2, PointD p3)
{
    ContinueFrom(p0);
    CurveTo(p1, p2, p3);
}

void Path::AddArc(double left, double top, double width, double height, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || !std::isfinite(left) || !std::isfinite(top)
        || !std::isfinite(width) || !std::isfinite(height))
        return;
    // Sweeps beyond a full turn are clamped, so at most four pieces are made.
    sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
    double rx = width / 2, ry = height / 2, cx = left + rx, cy = top + ry;
    auto at = [&](double radians) { return PointD{cx + rx * std::cos(radians), cy + ry * std::sin(radians)}; };
    double a = startDegrees * std::numbers::pi / 180;
    double total = sweepDegrees * std::numbers::pi / 180;
    // There is one cubic per quarter turn or less, and the small subtraction keeps an exact
    // multiple of 90° from gaining a piece through rounding. A 360° sweep makes 4 pieces of 90°.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(total) / (std::numbers::pi / 2) - 1e-9)));
    double step = total / pieces;
    // Handle length of a cubic matching a circular arc: for 90° steps k ≈ 0.5523, then scaled by
    // each radius.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    ContinueFrom(at(a));
    for (int i = 0; i < pieces; ++i) {
        double b = a + step;
        PointD p0 = at(a), p3 = at(b);
        // Handles run along the tangent, which for this parameterisation is (-rx sin a, ry cos a).
        PointD c1{p0.x - k * rx * std::sin(a), p0.y + k * ry * std::cos(a)};
        PointD c2{p3.x + k * rx * std::sin(b), p3.y - k * ry * std::cos(b)};
        CurveTo(c1, c2, p3);
        a = b;
    }
}

void Path::AddRectangle(double x, double y, double w, double h)
{
    // Clearing the flag makes the shape start a new figure instead of joining the current one.
    figureOpen_ = false;
    StartFigure({x, y});
    LineTo({x + w, y});
    LineTo({x + w, y + h});
    LineTo({x, y + h});
    CloseFigure();
}

void Path::AddEllipse(double left, double top, double width, double height)
{
    figureOpen_ = false;
    AddArc(left, top, width, height, 0, 360);
    CloseFigure();
}

void Path::AddPolygon(const PointD* points, int count)
{
    if (count <= 0)
        return;
    figureOpen_ = false;
    StartFigure(points[0]);
    for (int i = 1; i < count; ++i)
        LineTo(points[i]);
    CloseFigure();
}

std::vector<Path::Polyline> Path::Flatten(double tolerance) const
{
    // Tolerances below 1e-3 are raised to it, which bounds how finely curves are cut.
    tolerance = std::max(tolerance, 1e-3);
    std::vector<Polyline> out;
    PointD current{};
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Kind::Move:
            out.push_back({{e.p[0]}, false});
            current = e.p[0];
            break;
        case Kind::Line:
            // Elements before any move start a polyline at the current point.
            if (out.empty())
                out.push_back({{current}, false});
            out.back().points.push_back(e.p[0]);
            current = e.p[0];
            break;
        case Kind::Curve:
            if (out.empty())
                out.push_back({{current}, false});
            FlattenBezier(out.back().points, current, e.p[0], e.p[1], e.p[2], tolerance, 0);
            current = e.p[2];
            break;
        case Kind::Close:
            if (!out.empty()) {
                out.back().closed = true;
                // After a close, the pen is back at the figure's first point.
                current = out.back().points.front();
            }
            break;
        }
    }
    return out;
}

double Path::Length(const std::vector<Polyline>& pieces)
{
    double total = 0;
    for (const Polyline& line : pieces) {
        for (size_t i = 1; i < line.points.size(); ++i)
            total += std::hypot(line.points[i].x - line.points[i - 1].x, line.points[i].y - line.points[i - 1].y);
        // Closed polylines also count the segment back to their first point.
        if (line.closed && line.points.size() > 1)
            total += std::hypot(line.points.front().x - line.points.back().x,
                                line.points.front().y - line.points.back().y);
    }
    return total;
}

double Path::EstimatedPieces(const Matrix& toDevice) const
{
    // A cubic flattened to tolerance t needs about sqrt(3/4 * d / t) pieces,
    // d being the larger second difference of its control points.
    constexpr double kTolerance = 0.1;
    constexpr double kMostPerCurve = 65536;
    double pieces = 0;
    PointD current{};
    PointD figureStart{};
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Kind::Move:
            // Moves, lines and closes count one piece each.
            current = figureStart = toDevice.Apply(e.p[0]);
            pieces += 1;
            break;
        case Kind::Line:
            current = toDevice.Apply(e.p[0]);
            pieces += 1;
            break;
        case Kind::Curve: {
            PointD p1 = toDevice.Apply(e.p[0]), p2 = toDevice.Apply(e.p[1]), p3 = toDevice.Apply(e.p[2]);
            double d = std::max(std::hypot(current.x - 2 * p1.x + p2.x, current.y - 2 * p1.y + p2.y),
                                std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
            // For example, d = 40 device pixels gives sqrt(300) ≈ 17.3, so 18 pieces; a NaN or
            // infinite estimate counts as the cap.
            double n = std::ceil(std::sqrt(0.75 * d / kTolerance));
            pieces += std::isfinite(n) ? std::clamp(n, 1.0, kMostPerCurve) : kMostPerCurve;
            current = p3;
            break;
        }
        case Kind::Close:
            current = figureStart;
            pieces += 1;
            break;
        }
    }
    return pieces;
}

double GlyphPieces(double emPixels)
{
    constexpr double kCachedSize = 256;
    if (!std::isfinite(emPixels))
        return 65536;
    // Em sizes up to 256 device pixels count as one piece per glyph. Larger ones grow with the
    // root of the size, so 1024 px gives 256.
    return std::fabs(emPixels) <= kCachedSize ? 1 : 8 * std::sqrt(std::fabs(emPixels));
}

// Control points are included, so the box also holds every curve, which lies inside its control
// points' hull; the result is false when the path has no point at all.
bool Path::Bounds(PointD* low, PointD* high) const
{
    bool any = false;
    for (const Element& e : elements_) {
        int count = e.kind == Kind::Curve ? 3 : e.kind == Kind::Close ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            if (!any) {
                *low = *high = e.p[i];
                any = true;
            }
            low->x = std::min(low->x, e.p[i].x);
            low->y = std::min(low->y, e.p[i].y);
            high->x = std::max(high->x, e.p[i].x);
            high->y = std::max(high->y, e.p[i].y);
        }
    }
    return any;
}

void EmitPath(cairo_t* cr, const Path& path)
{
    // Clears whatever path the context held, so only this path is filled, stroked or clipped.
    cairo_new_path(cr);
    for (const Path::Element& e : path.Elements()) {
        switch (e.kind) {
        case Path::Kind::Move:
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Kind::Line:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Kind::Curve:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Path::Kind::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

} // namespace platform::gfx
