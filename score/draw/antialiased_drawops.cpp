/*
 * Carries out the page-drawing operations on a gfx::Graphics, keeping every piece of state in the
 * GdiState that the device points at. Path slots (move, line, curve, rectangle, arc, circle) build
 * one shared current Path, and the fill, stroke and clip slots consume it and discard it.
 * SaveState and RestoreState keep a single saved path and up to two world transforms, and a
 * restore always resets the clip. Dashed strokes are fitted to their length with FitDashes and
 * handed to TakeDashes before they are drawn. Text goes through GdiState::SelectFont and DrawText,
 * which keep the baseline offset and the text point in step. DrawPageWithGdiPlus wraps one page
 * run, putting back the caller's transform and clip when it ends.
 */
#include "score/draw/antialiased_drawops.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "fonts/program_font_table.h"
#include "score/draw/drawcode.h"
#include "score/fonts/fonttable.h"
#include "score/document/mtdfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace score {

namespace gfx = platform::gfx;
using gfx::Argb;
using gfx::Matrix;
using gfx::Path;
using gfx::PointD;

namespace {

// Tolerance handed to Path::Flatten in MakeWalk; it decides how closely the line pieces used to
// measure span lengths follow the curves.
constexpr double kFlatness = 0.25;

// The device's state must really be a GdiState, because the static_cast does not check it.
GdiState* StateOf(DrawDevice* device) { return static_cast<GdiState*>(device->state); }

PointD At(int32_t x, int32_t y) { return {static_cast<double>(x), static_cast<double>(y)}; }
PointD At(DrawPoint p) { return At(p.x, p.y); }

// For example, 127.5 becomes 127, 300.0 becomes 44 (300 - 256) and -1.0 becomes 255.
uint8_t LowByte(double value)
{
    // Truncate like an integer conversion, keep the low 8 bits; damaged
    // values outside any integer range give 0.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
}

// Creates an empty path on demand, so shape slots such as rectangles, arcs and circles can start a
// path without a MoveTo. LineTo and CurveTo do not call this.
Path& EnsurePath(GdiState* s)
{
    if (!s->path)
        s->path = std::make_shared<Path>();
    return *s->path;
}

// Discarding leaves a saved path alive: it is shared with the save.
void DiscardPath(GdiState* s) { s->path.reset(); }

// The pen's dash pattern counts in multiples of its width, so lengths in page units are divided by
// that width. A width of 20 with dash 60 and gap 40 gives {3, 2}. The state's own pen is left
// unchanged.
gfx::Pen PenWithDashes(const gfx::Pen& pen, double dash, double gap)
{
    gfx::Pen copy = pen;
    double w = pen.width;
    if (w > 0)
        copy.dashPattern = {dash / w, gap / w};
    else
        copy.dashPattern = {dash, gap}; // a hairline's pattern is in page units
    return copy;
}

// ---- span strokes ----

struct Walk {
    // Flattened points of every figure, in order, with distance running alongside. Distance starts
    // at 0 and never decreases, which the binary search in PointAt depends on. The jump from one
    // figure's end to the next figure's start also counts as length.
    std::vector<PointD> points;
    std::vector<double> distance; // along the path, at each point
};

Walk MakeWalk(const Path& path)
{
    Walk walk;
    for (const auto& piece : path.Flatten(kFlatness)) {
        for (PointD p : piece.points) {
            double d = 0;
            if (!walk.points.empty())
                d = walk.distance.back() + std::hypot(p.x - walk.points.back().x, p.y - walk.points.back().y);
            walk.points.push_back(p);
            walk.distance.push_back(d);
        }
    }
    return walk;
}

// Finds the first point whose distance is at least d and interpolates back from it. With distances
// {0, 10, 30} and d = 20, i is 2 and t is 0.5, giving the middle of the second segment. A d at or
// below 0 gives the first point, and a d beyond the end gives the last.
PointD PointAt(const Walk& walk, double d)
{
    auto it = std::lower_bound(walk.distance.begin(), walk.distance.end(), d);
    if (it == walk.distance.begin())
        return walk.points.front();
    if (it == walk.distance.end())
        return walk.points.back();
    size_t i = static_cast<size_t>(it - walk.distance.begin());
    double d0 = walk.distance[i - 1], d1 = walk.distance[i];
    double t = d1 > d0 ? (d - d0) / (d1 - d0) : 0;
    return {walk.points[i - 1].x + t * (walk.points[i].x - walk.points[i - 1].x),
            walk.points[i - 1].y + t * (walk.points[i].y - walk.points[i - 1].y)};
}

// Gives one open figure from the point at `from` to the point at `to`, keeping only the vertices
// strictly between them, even when the walk crossed several figures.
Path Piece(const Walk& walk, double from, double to)
{
    Path piece;
    piece.StartFigure(PointAt(walk, from));
    for (size_t i = 0; i < walk.points.size(); ++i)
        if (walk.distance[i] > from && walk.distance[i] < to)
            piece.LineTo(walk.points[i]);
    piece.LineTo(PointAt(walk, to));
    return piece;
}

// TakeDashes receives the number of pattern repeats, which is the length divided by one fitted
// dash-plus-gap period. If fitting fails or TakeDashes refuses, the piece is drawn solid.
void DrawFitted(DrawDevice* device, gfx::Graphics* g, const gfx::Pen& pen, const Path& path, double length,
                double dash, double gap, bool endWithDash)
{
    double fittedDash = 0, fittedGap = 0;
    if (FitDashes(length, dash, gap, endWithDash, &fittedDash, &fittedGap)
        && TakeDashes(device, length / (fittedDash + fittedGap)))
        g->DrawPath(path, PenWithDashes(pen, fittedDash, fittedGap));
    else
        g->DrawPath(path, pen);
}

// Strokes the path in up to three spans, dashed between the start and end percentages and solid
// elsewhere. A dashed span begins one dash before the start point. Example: length 1000, start 20,
// end 60 and dash 30 give solid 0–170, dashed 170–600 with an open end, and solid 600–1000.
void SpanStroke(DrawDevice* device, const Path& path, int32_t dash, int32_t gap, int32_t startPercent,
                int32_t endPercent)
{
    GdiState* s = StateOf(device);
    Walk walk = MakeWalk(path);
    // A walk with fewer than two points has nothing to stroke, but the clip is still reset so that
    // a clip set by the caller does not outlive the call.
    if (walk.points.size() < 2) {
        s->graphics->ResetClip();
        return;
    }
    double length = walk.distance.back();
    double a = dash, b = gap;
    double c = std::clamp<double>(startPercent, 0, 100), d = std::clamp<double>(endPercent, 0, 100);
    enum Style { Solid, DashedOpenEnd, DashedBothEnds };
    struct Span {
        double from, to;
        Style style;
    };
    std::vector<Span> spans;
    double p = c * length / 100, q = d * length / 100;
    // When the start lies after the end (c > d), the dashes wrap around: they run from 0 to q and
    // again from one dash before p to the end, with solid in between.
    if (c == 0 && d == 100) {
        spans.push_back({0, length, DashedBothEnds});
    } else if (c == 0) {
        spans = {{0, q, DashedOpenEnd}, {q, length, Solid}};
    } else if (d == 100) {
        spans = {{0, p - a, Solid}, {p - a, length, DashedBothEnds}};
    } else if (c <= d) {
        spans = {{0, p - a, Solid}, {p - a, q, DashedOpenEnd}, {q, length, Solid}};
    } else {
        spans = {{0, q, DashedOpenEnd}, {q, p - a, Solid}, {p - a, length, DashedBothEnds}};
    }
    // Each span is clamped to begin no earlier than the previous one ended and to stay inside
    // 0..length. When p is smaller than one dash, for example, the span from p - a starts at 0
    // instead.
    double reached = 0;
    for (const Span& span : spans) {
        // A boundary never goes back behind where the walk stands.
        double from = std::clamp(std::max(span.from, reached), 0.0, length);
        double to = std::clamp(span.to, from, length);
        reached = to;
        if (to <= from)
            continue;
        Path piece = Piece(walk, from, to);
        if (span.style == Solid)
            s->graphics->DrawPath(piece, s->pen);
        else
            DrawFitted(device, s->graphics, s->pen, piece, to - from, a, b, span.style == DashedBothEnds);
    }
    // The callers FillCurvedShape and StrokeCurveSpan may have intersected the clip just before
    // this call; resetting it here ends that clip.
    s->graphics->ResetClip();
}

// ---- slots ----

void SetGray(DrawDevice* device, double level)
{
    // Perform passes a[0] / 127, so 127 gives 255, and 64 gives 128.5, truncated to 128.
    uint8_t v = LowByte(level * 255.0);
    StateOf(device)->SetColor(gfx::MakeArgb(255, v, v, v));
}

void SetLineJoin(DrawDevice* device, int32_t join)
{
    auto& pen = StateOf(device)->pen;
    // 0 is miter, 2 bevel and 3 clipped miter; 1 and every other value give a round join.
    pen.join = join == 0 ? gfx::LineJoin::Miter
        : join == 2      ? gfx::LineJoin::Bevel
        : join == 3      ? gfx::LineJoin::MiterClipped
                         : gfx::LineJoin::Round;
}

void SetLineCap(DrawDevice* device, int32_t cap)
{
    auto& pen = StateOf(device)->pen;
    // 1 is round, 2 square and 3 triangle; 0 and every other value give a flat cap.
    pen.cap = cap == 1 ? gfx::LineCap::Round
        : cap == 2     ? gfx::LineCap::Square
        : cap == 3     ? gfx::LineCap::Triangle
                       : gfx::LineCap::Flat;
}

void SetLineWidth(DrawDevice* device, int32_t width)
{
    StateOf(device)->pen.width = width;
    // StrokeBracket compares its own line width against this copy to decide whether to override
    // the pen.
    device->lineWidth = width;
}

void SaveState(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    // The saved path is the same object as the current one, not a copy. Only a MoveTo, which makes
    // a new Path, separates the two. A second save replaces the first saved path.
    s->savedPath = s->path;
    // Only two transform levels are kept; deeper saves record the path but not the transform, and
    // the matching restores leave the transform unchanged.
    if (s->depth < 2) {
        s->transforms[s->depth] = s->graphics->WorldTransform();
        ++s->depth;
    }
}

void RestoreState(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    DiscardPath(s);
    s->path = s->savedPath;
    // Clearing the saved path means a second restore in a row leaves no current path.
    s->savedPath.reset();
    if (s->depth > 0) {
        --s->depth;
        s->graphics->SetWorldTransform(s->transforms[s->depth]);
    }
    // The clip is not part of the saved state, so every restore resets it.
    s->graphics->ResetClip();
}

void ClipWithPath(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    if (!s->path)
        return;
    // Slot 6 removes the path's area from the clip and consumes the path, while slot 7 intersects
    // the clip with the path and keeps it.
    s->graphics->ExcludeClip(*s->path);
    DiscardPath(s);
}

void IntersectClipWithPath(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    if (s->path)
        s->graphics->IntersectClip(*s->path);
}

void SetCmykColor(DrawDevice* device, uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black)
{
    int k = black;
    auto component = [k](int x) {
        // Inputs are percentages, with integer division rounding each step. Black 0 with a
        // component of 100 gives 0, and a component of 50 gives 127. Black 100 gives 0 for every
        // channel, whatever the other components are.
        return static_cast<uint8_t>((255 - ((((100 - k) * x * 255 + 50) / 100 + k * 255 + 50) / 100)) & 0xFF);
    };
    StateOf(device)->SetColor(gfx::MakeArgb(255, component(cyan), component(magenta), component(yellow)));
}

void RectPath(DrawDevice* device, int32_t x, int32_t y, int32_t w, int32_t h)
{
    EnsurePath(StateOf(device)).AddRectangle(x, y, w, h);
}

void RoundRectPath(DrawDevice* device, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Path& path = EnsurePath(StateOf(device));
    // r is the corner radius and d its diameter. Each quarter arc sits in a d-by-d box in one
    // corner, taken in order bottom-right, bottom-left, top-left, top-right, before the figure is
    // closed.
    double d = 2.0 * r, X = x, Y = y, W = w, H = h;
    path.AddArc(X + W - d, Y + H - d, d, d, 0, 90);
    path.AddArc(X, Y + H - d, d, d, 90, 90);
    path.AddArc(X, Y, d, d, 180, 90);
    path.AddArc(X + W - d, Y, d, d, 270, 90);
    path.CloseFigure();
}

void Translate(DrawDevice* device, int32_t dx, int32_t dy)
{
    // Prepending makes the new transform act in the current local coordinates, before the
    // transforms already in place.
    StateOf(device)->graphics->PrependWorld(Matrix::Translation(dx, dy));
}

void Rotate(DrawDevice* device, int32_t angle)
{
    StateOf(device)->graphics->PrependWorld(Matrix::Rotation(angle));
}

void RotateAbout(DrawDevice* device, int32_t x, int32_t y, int32_t angle)
{
    gfx::Graphics* g = StateOf(device)->graphics;
    // The last transform prepended is applied to points first. Points are therefore moved by (-x,
    // -y), rotated, then moved back, which rotates them about (x, y).
    g->PrependWorld(Matrix::Translation(x, y));
    g->PrependWorld(Matrix::Rotation(angle));
    g->PrependWorld(Matrix::Translation(-static_cast<double>(x), -static_cast<double>(y)));
}

void LineTo(DrawDevice* device, int32_t x, int32_t y)
{
    GdiState* s = StateOf(device);
    // Without a current path, from MoveTo or CurveTo, the line is dropped and the current point
    // stays where it was.
    if (!s->path)
        return;
    s->path->AddLine(At(s->currentX, s->currentY), At(x, y));
    s->currentX = x;
    s->currentY = y;
}

void ArcPath(DrawDevice* device, int32_t x, int32_t y, int32_t r, int32_t start, int32_t end)
{
    // A zero radius becomes a line to the centre. The sweep end - start is computed in double so
    // that extreme angles do not overflow an int. The current point is not moved.
    if (r == 0) {
        LineTo(device, x, y);
        return;
    }
    double R = r;
    EnsurePath(StateOf(device)).AddArc(x - R, y - R, 2 * R, 2 * R, start, static_cast<double>(end) - start);
}

void FillPath(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    if (!s->path)
        return;
    // Closing first means an open path fills as a closed shape. The fill mode is whatever the path
    // carries, which EvenOddFillPath sets.
    s->path->CloseFigure();
    s->graphics->FillPath(*s->path, s->brushColor);
    DiscardPath(s);
}

void FillCircle(DrawDevice* device, int32_t x, int32_t y, int32_t r)
{
    double R = r;
    // The circle is added to any path already being built, and FillPath then fills that whole
    // path.
    EnsurePath(StateOf(device)).AddEllipse(x - R, y - R, 2 * R, 2 * R);
    FillPath(device);
}

void EvenOddFillPath(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    if (!s->path)
        return;
    s->path->fillMode = gfx::FillMode::Alternate;
    FillPath(device);
}

void MoveTo(DrawDevice* device, int32_t x, int32_t y)
{
    GdiState* s = StateOf(device);
    // Always starts a new Path object, so a path kept by SaveState stays as it was.
    DiscardPath(s);
    s->path = std::make_shared<Path>();
    s->currentX = x;
    s->currentY = y;
}

void StrokePath(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    if (!s->path)
        return;
    s->graphics->DrawPath(*s->path, s->pen);
    DiscardPath(s);
}

void DrawLine(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    // Drawn straight onto the graphics without touching the current path. The end point is summed
    // in double.
    if (device->shapesOff)
        return;
    GdiState* s = StateOf(device);
    s->graphics->DrawLine(At(x, y), {static_cast<double>(x) + dx, static_cast<double>(y) + dy}, s->pen);
}

void StrokeSegment(DrawDevice* device, int32_t x, int32_t y)
{
    // Strokes one segment on its own and starts a fresh path at its end, so consecutive slot 23
    // calls chain segment by segment.
    LineTo(device, x, y);
    StrokePath(device);
    MoveTo(device, x, y);
}

void DrawDashedLine(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n, int32_t gapFactor,
                    int32_t dashFactor, int32_t flag)
{
    GdiState* s = StateOf(device);
    double gap = 0, dash = 0, length = 0;
    ScaleVector(dx, dy, n, gapFactor, dashFactor, &gap, &dash, &length);
    if (length == 0 || !std::isfinite(dash) || !std::isfinite(gap) || dash < 0 || gap < 0 || dash + gap <= 0)
        return;
    // The line runs from (x - dx, y - dy) to (x, y). When flag is 0 its start moves one gap
    // forward along the line, rounded: dx = 100, dy = 0, length 100 and gap 20 move sx by 20.
    double sx = static_cast<double>(x) - dx, sy = static_cast<double>(y) - dy;
    if (!flag) {
        sx += std::trunc(gap * dx / length + 0.5);
        sy += std::trunc(gap * dy / length + 0.5);
    }
    if (TakeDashes(device, length / (dash + gap)))
        s->graphics->DrawLine({sx, sy}, At(x, y), PenWithDashes(s->pen, dash, gap));
    else
        s->graphics->DrawLine({sx, sy}, At(x, y), s->pen);
}

void ShowText(DrawDevice* device, const char* text, int32_t x, int32_t y)
{
    GdiState* s = StateOf(device);
    // Page code gives the baseline, while DrawText expects the top of the cell, so the baseline
    // offset is taken off here and DrawText adds it back.
    s->DrawText(device, text, x, y - s->baselineOffset);
}

void ShowRepeatedChar(DrawDevice* device, int32_t x, int32_t y, int32_t character, int32_t count)
{
    if (count <= 0)
        return;
    // A count of zero or less draws nothing, and counts are capped at kMaxRepeatedChars. The
    // character code is cut to one char.
    std::string text(static_cast<size_t>(std::min(count, kMaxRepeatedChars)), static_cast<char>(character));
    GdiState* s = StateOf(device);
    s->DrawText(device, text.data(), text.size(), x, y - s->baselineOffset);
}

void ShowLastChar(DrawDevice* device)
{
    GdiState* s = StateOf(device);
    // The text point is already a cell-top point, so no baseline adjustment is made. Before any
    // ShowChar, lastChar is empty and no glyphs are drawn.
    s->DrawText(device, s->lastChar, std::strlen(s->lastChar), s->textPointX, s->textPointY);
}

void ShowTextRelative(DrawDevice* device, const char* text, int32_t dx, int32_t dy)
{
    GdiState* s = StateOf(device);
    s->DrawText(device, text, s->textPointX + dx, s->textPointY + dy);
}

void ShowTextOutline(DrawDevice*, const char*, int32_t, int32_t) {}

void FillTriangle(DrawDevice* device, const DrawPoint* points)
{
    GdiState* s = StateOf(device);
    PointD p[3] = {At(points[0]), At(points[1]), At(points[2])};
    // Triangles and quads are filled directly, leaving the current path alone.
    s->graphics->FillPolygon(p, 3, s->brushColor, gfx::FillMode::Alternate);
}

void FillQuad(DrawDevice* device, const DrawPoint* points)
{
    GdiState* s = StateOf(device);
    PointD p[4] = {At(points[0]), At(points[1]), At(points[2]), At(points[3])};
    s->graphics->FillPolygon(p, 4, s->brushColor, gfx::FillMode::Alternate);
}

void CurveTo(DrawDevice* device, const DrawPoint* points, int32_t continuePath)
{
    GdiState* s = StateOf(device);
    // Without continuePath the curve opens a new path at P0. With it, the curve joins the existing
    // path, and is dropped if there is none. The current point moves to P3.
    if (!continuePath)
        MoveTo(device, points[0].x, points[0].y);
    if (!s->path)
        return;
    s->path->AddBezier(At(points[0]), At(points[1]), At(points[2]), At(points[3]));
    s->currentX = points[3].x;
    s->currentY = points[3].y;
}

void FillCurvedBand(DrawDevice* device, const DrawPoint* p, DrawPoint origin, int32_t flag)
{
    GdiState* s = StateOf(device);
    Path band;
    // Outline: from the origin along a curve to p6, a line to p3, then a curve through p0 and p1
    // to p2. With flag set, the band narrows the clip instead of being filled, until the next clip
    // reset.
    band.StartFigure(At(origin));
    band.CurveTo(At(p[4]), At(p[5]), At(p[6]));
    band.LineTo(At(p[3]));
    band.CurveTo(At(p[0]), At(p[1]), At(p[2]));
    if (flag)
        s->graphics->IntersectClip(band);
    else
        s->graphics->FillPath(band, s->brushColor);
}

void FillCurvedShape(DrawDevice* device, const DrawPoint* p, int32_t flag, int32_t dash, int32_t gap,
                     int32_t startPercent, int32_t endPercent)
{
    if (device->shapesOff)
        return;
    GdiState* s = StateOf(device);
    Path shape;
    // Eleven points: a curve from p0 to p3, a line to p4, then curves to p7 and to p10. With flag
    // set, only the first curve is stroked in spans, inside the shape's clip, which SpanStroke
    // then resets.
    shape.StartFigure(At(p[0]));
    shape.CurveTo(At(p[1]), At(p[2]), At(p[3]));
    shape.LineTo(At(p[4]));
    shape.CurveTo(At(p[5]), At(p[6]), At(p[7]));
    shape.CurveTo(At(p[8]), At(p[9]), At(p[10]));
    if (!flag) {
        s->graphics->FillPath(shape, s->brushColor);
        return;
    }
    s->graphics->IntersectClip(shape);
    Path curve;
    curve.AddBezier(At(p[0]), At(p[1]), At(p[2]), At(p[3]));
    SpanStroke(device, curve, dash, gap, startPercent, endPercent);
}

void StrokeCurveSpan(DrawDevice* device, const DrawPoint* p, int32_t dash, int32_t gap, int32_t startPercent,
                     int32_t endPercent, int32_t flag)
{
    GdiState* s = StateOf(device);
    Path curve;
    curve.AddBezier(At(p[0]), At(p[1]), At(p[2]), At(p[3]));
    // With flag set, the clip is narrowed to the area the pen would cover along the curve. Unlike
    // the shape slots, this one does not check shapesOff.
    if (flag)
        s->graphics->IntersectClipWidened(curve, s->pen);
    SpanStroke(device, curve, dash, gap, startPercent, endPercent);
}

void FillSlantedBar(DrawDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness)
{
    if (device->shapesOff)
        return;
    GdiState* s = StateOf(device);
    // A parallelogram with vertical sides: the two given points, and the same points moved
    // thickness units toward smaller y.
    PointD p[4] = {At(x1, y1), At(x2, y2), {static_cast<double>(x2), static_cast<double>(y2) - thickness},
                   {static_cast<double>(x1), static_cast<double>(y1) - thickness}};
    s->graphics->FillPolygon(p, 4, s->brushColor, gfx::FillMode::Alternate);
}

void StrokeBracket(DrawDevice* device, int32_t inset, int32_t depth, int32_t width, int32_t dx, int32_t dy,
                   int32_t lineWidth)
{
    GdiState* s = StateOf(device);
    gfx::Pen pen = s->pen;
    if (lineWidth != device->lineWidth)
        pen.width = lineWidth;
    // The bracket hangs from the text point moved down to its baseline. A line width that differs
    // from the device's changes only this local pen copy.
    double X = s->textPointX + dx, Y = s->textPointY + s->baselineOffset + dy;
    double h = depth, w = width, i = inset;
    Path bracket;
    // An inset of 0 gives three straight sides of depth h. Any other inset gives one Bézier whose
    // control points sit inset units in from each end, at depth h.
    if (inset == 0) {
        bracket.StartFigure({X, Y});
        bracket.LineTo({X, Y + h});
        bracket.LineTo({X + w, Y + h});
        bracket.LineTo({X + w, Y});
    } else {
        bracket.AddBezier({X, Y}, {X + i, Y + h}, {X + w - i, Y + h}, {X + w, Y});
    }
    s->graphics->DrawPath(bracket, pen);
}

void SelectFont(DrawDevice* device, const FontDescription* font, int32_t height, int32_t width, int32_t slant)
{
    GdiState* s = StateOf(device);
    std::string family;
    // A null font gives an empty face name. The style comes from the name's suffix, for example "
    // Bold" gives kStyleBold.
    int style = SplitFaceStyle(font ? font->lfFaceName : "", &family);
    s->SelectFont(family.c_str(), style, device->textScale, height, width, slant);
    // Symbol fonts get their codes unchanged, low codes included.
    if (s->font.face && s->font.face->IsSymbol())
        device->flags |= kDeviceSymbolFont;
    else
        device->flags &= ~kDeviceSymbolFont;
}

void ShowChar(DrawDevice* device, int32_t x, int32_t y, int32_t character)
{
    GdiState* s = StateOf(device);
    // The character is kept as a one-character string so that ShowLastChar can draw it again.
    s->lastChar[0] = static_cast<char>(character);
    s->lastChar[1] = 0;
    s->DrawText(device, s->lastChar, 1, x, y - s->baselineOffset);
}

// These fill the table's six trailing entries. The second saves and the sixth restores state, the
// fifth returns 1, and the rest do nothing and return 0.
int ReservedNothing(DrawDevice*) { return 0; }
int ReservedSave(DrawDevice* device)
{
    SaveState(device);
    return 0;
}
int ReservedRestore(DrawDevice* device)
{
    RestoreState(device);
    return 0;
}
int ReservedOne(DrawDevice*) { return 1; }

} // namespace

// Aggregate initialisation fills DrawOps members in declaration order, so this order must match.
// ArcPath fills both arc slots.
const DrawOps GdiPlusDrawOps = {
    SetGray, SetLineJoin, SetLineCap, SetLineWidth, SaveState, RestoreState, ClipWithPath, IntersectClipWithPath,
    SetCmykColor, RectPath, RoundRectPath, Translate, Rotate, RotateAbout, ArcPath, ArcPath, FillCircle, FillPath,
    EvenOddFillPath, MoveTo, StrokePath, LineTo, DrawLine, StrokeSegment, DrawDashedLine, ShowRepeatedChar,
    ShowLastChar, ShowText, ShowTextRelative, ShowTextOutline, FillTriangle, FillQuad, CurveTo, FillCurvedBand,
    FillCurvedShape, StrokeCurveSpan, FillSlantedBar, StrokeBracket, SelectFont, ShowChar,
    {ReservedNothing, ReservedSave, ReservedNothing, ReservedNothing, ReservedOne, ReservedRestore},
};

int SplitFaceStyle(const std::string& face, std::string* family)
{
    struct Suffix {
        const char* text;
        int style;
    };
    // " Bold Italic" is tried before " Italic", so "Arial Bold Italic" gives "Arial" with
    // kStyleBoldItalic rather than "Arial Bold" with kStyleItalic. At most one suffix is removed.
    static constexpr Suffix kSuffixes[] = {{" Bold Italic", kStyleBoldItalic}, {" Italic", kStyleItalic},
                                           {" Bold", kStyleBold}};
    for (const Suffix& suffix : kSuffixes) {
        size_t n = std::strlen(suffix.text);
        // The name must be longer than the suffix, so a name that is only " Bold" is kept whole.
        if (face.size() > n && face.compare(face.size() - n, n, suffix.text) == 0) {
            *family = face.substr(0, face.size() - n);
            return suffix.style;
        }
    }
    *family = face;
    return kStyleRegular;
}

bool FitDashes(double length, double dash, double gap, bool endWithDash, double* fittedDash, double* fittedGap)
{
    // The tests are written as !(x >= 0) so that NaN values are rejected as well.
    if (!std::isfinite(length) || length <= 0 || !(dash >= 0) || !(gap >= 0) || dash + gap <= 0)
        return false;
    int c = endWithDash ? 1 : 0;
    // t is the number of dash-plus-gap periods that fit, leaving room for a closing dash. Adding
    // 0.33 before floor rounds up only when the fraction is at least 0.67.
    double t = (endWithDash ? length - dash : length) / (dash + gap);
    double n = std::floor(t + 0.33);
    double k = c + n;
    if (k < 2)
        n = 2 - c;
    // k dashes and n gaps are scaled to fill the length exactly. Example: length 1000, dash 60,
    // gap 40 with endWithDash give t = 9.4, n = 9, k = 10 and a denominator of 960. The result is
    // dash 62.5 and gap about 41.67, and 10 × 62.5 + 9 × 41.67 = 1000.
    double denominator = k * dash + n * gap;
    if (!(denominator > 0) || !std::isfinite(denominator))
        return false;
    double scale = length / denominator;
    *fittedDash = dash * scale;
    *fittedGap = gap * scale;
    return std::isfinite(*fittedDash) && std::isfinite(*fittedGap);
}

// ---- GdiState ----

GdiState::GdiState(gfx::Graphics* graphicsToUse) : graphics(graphicsToUse)
{
    // The pen starts one unit wide in the brush's default colour.
    pen.width = 1.0;
    pen.color = brushColor;
    fontFolder_ = platform::Environment::Current().DataHome() / kProductDataFolder / kFontsFolder;
}

GdiState::~GdiState() = default;

// Clears the graphics' work count. Interpret checks WorkExhausted after each operation and ends
// the page once the count is used up.
void GdiState::StartPage() { graphics->ResetWork(); }

bool GdiState::WorkExhausted() const { return graphics->WorkExhausted(); }

void GdiState::SetColor(Argb color)
{
    // The pen's colour is kept equal to the brush's here, since every colour slot goes through
    // this method.
    brushColor = color;
    pen.color = color;
}

gfx::FontFaceRef GdiState::FindPrivateFont(const std::string& family, int style) const
{
    // Takes the first registered entry whose family matches exactly, with case counted, and loads
    // its file again on every call, at face index 0.
    for (const PrivateFont& font : privateFonts)
        if (font.family == family)
            return gfx::LoadFontFile(font.file, 0, style);
    return nullptr;
}

// Lookup order: an installed family, registered private fonts, a file in the font folder, a
// substitute, then generic monospace. A size that is not positive and finite leaves no face, and
// DrawText then draws nothing.
void GdiState::SelectFont(const char* face, int style, double textScale, int32_t height, int32_t width, int32_t slant)
{
    std::string family = face ? face : "";
    double size = height * textScale;
    gfx::FontFaceRef chosen;
    if (size > 0 && std::isfinite(size)) {
        chosen = gfx::FindFontFamily(family, style);
        if (!chosen && !family.empty()) {
            chosen = FindPrivateFont(family, style);
            if (!chosen) {
                // The program's serif face, matched without regard to case, maps to its own file
                // name; any other family is looked for as family + ".ttf".
                std::string fileName = platform::ascii::EqualsNoCase(family, kProgramFonts[kSerifFontIndex].face)
                                           ? kProgramFonts[kSerifFontIndex].fileName
                                           : family + ".ttf";
                std::filesystem::path file = fontFolder_ / fileName;
                std::error_code ec;
                // Names containing a slash, and paths over kMaxFontPath characters, are not looked
                // up as files.
                if (file.string().size() <= kMaxFontPath && fileName.find('/') == std::string::npos
                    && std::filesystem::is_regular_file(file, ec)) {
                    std::string found = gfx::ReadFontFamily(file);
                    if (!found.empty()) {
                        // The entry is stored under the family read from the file, but the search
                        // uses the requested family, so a file naming a different family stays
                        // registered without being chosen here.
                        privateFonts.push_back({found, file});
                        chosen = FindPrivateFont(family, style);
                    }
                }
            }
        }
        if (!chosen && !family.empty())
            chosen = gfx::FindFontSubstitute(family, style);
        if (!chosen)
            chosen = gfx::FindGenericFont("monospace");
    }
    font = {chosen, chosen ? size : 0};
    double offset = chosen ? size * chosen->AscentRatio() : 0;
    // The text point is a cell-top point, so shifting it by the change in offset keeps its
    // baseline fixed. Going from offset 0 to 150 lowers textPointY by 150.
    textPointY += baselineOffset - offset;
    baselineOffset = offset;
    // Height 200 with width 100 gives textScaleX 0.5. A slant adds a shear of -slant / height, and
    // shearShift moves the text sideways to make up for it. A height of 0 turns the transform off.
    textTransform = height != width || slant != 0;
    if (textTransform && height != 0) {
        textScaleX = static_cast<float>(static_cast<double>(width) / height);
        shear = static_cast<float>(-static_cast<double>(slant) / height);
        shearShift = static_cast<float>(-static_cast<double>(height) * std::sin(std::atan(shear)));
    } else {
        textTransform = false;
    }
}

void GdiState::DrawText(DrawDevice* device, const char* text, double x, double y)
{
    // Null text becomes length 0, and the other overload then returns without drawing.
    DrawText(device, text, text ? std::strlen(text) : 0, x, y);
}

void GdiState::DrawText(DrawDevice* device, const char* text, size_t length, double x, double y)
{
    if (!font.face || !text)
        return;
    Matrix remembered = graphics->WorldTransform();
    double drawX = x, drawY = y;
    // The origin moves to (x, y) so that scale and shear act about the text's own corner, and
    // glyphs are then drawn at (0, 0).
    if (textTransform) {
        graphics->PrependWorld(Matrix::Translation(x, y));
        if (textScaleX != 1.0f)
            graphics->PrependWorld(Matrix::Scaling(textScaleX, 1.0));
        if (shear != 0.0f) {
            graphics->PrependWorld(Matrix::Translation(shearShift, 0));
            graphics->PrependWorld(Matrix::Shearing(shear, 0));
        }
        drawX = drawY = 0;
    }
    bool symbol = (device->flags & kDeviceSymbolFont) != 0;
    std::vector<uint32_t> glyphs;
    glyphs.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint8_t code = static_cast<uint8_t>(text[i]);
        // Unless a symbol font is active, codes 20 to 31 are drawn through the Unicode characters
        // in kLowCodeCharacters.
        if (!symbol && code >= 20 && code <= 31)
            glyphs.push_back(font.face->GlyphForUnicode(gfx::kLowCodeCharacters[code - 20]));
        else
            glyphs.push_back(font.face->GlyphForCode(code));
    }
    // Glyphs are placed on the baseline, the cell top plus the baseline offset. The returned
    // advance moves the text point along the same line.
    double advance = graphics->DrawGlyphs(font, glyphs.data(), glyphs.size(), {drawX, drawY + baselineOffset},
                                          brushColor);
    textPointX = drawX + advance;
    textPointY = drawY;
    // The end point is mapped to device space under the text transform, then back through the
    // restored transform, so the text point stays in the caller's coordinates.
    if (textTransform) {
        PointD device = graphics->WorldToDevice({textPointX, textPointY});
        graphics->SetWorldTransform(remembered);
        PointD world = graphics->DeviceToWorld(device);
        textPointX = world.x;
        textPointY = world.y;
    }
}

int DrawPageWithGdiPlus(const MtdFile& file, int index, gfx::Graphics& graphics, Argb color, bool shapesOff)
{
    int32_t size = 0;
    const uint8_t* code = file.GetPage(index, &size);
    // An index with no page gives kPageCodeDamaged before any state is made.
    if (!code)
        return kPageCodeDamaged;
    GdiState state(&graphics);
    std::unique_ptr<DrawDevice> device = NewDrawDevice(&state, &GdiPlusDrawOps);
    device->penEndCap = kPenEndCapFlat;
    device->penJoin = kPenJoinMiter;
    device->shapesOff = shapesOff ? 1 : 0;
    state.SetColor(color);
    // Putting back the world transform and resetting the clip after the run keeps the page's
    // transforms and clips from reaching the caller's graphics.
    Matrix world = graphics.WorldTransform();
    int result = RunPageCode(device.get(), &file, code, size);
    graphics.SetWorldTransform(world);
    graphics.ResetClip();
    return result;
}

} // namespace score
