/*
 * Implements the drawing operations on a platform device context and fills the slot table with
 * them. Each slot reaches the context through the device's back-end state. Pen and brush follow
 * the device's colour, width, join and cap, and device->inPath tracks the context's path bracket
 * through OpenPath and ClosePath. Text goes through DrawTextAt, which relies on the
 * update-current-position alignment set by DrawPageWithGdi, so relative text continues from where
 * the previous text ended. DrawPageWithGdi sets the context up, runs one page's code and restores
 * the context; ReleaseSelections undoes a page's selections at every reset.
 */
#include "score/draw/plain_drawops.h"

#include "platform/gfx/fontsystem.h"
#include "score/draw/drawcode.h"
#include "score/fonts/fonttable.h"
#include "score/document/mtdfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace score {

namespace gfx = platform::gfx;
using gfx::ColorRef;
using gfx::Point;

namespace {

GdiDeviceState* StateOf(DrawDevice* device) { return static_cast<GdiDeviceState*>(device->state); }
gfx::DeviceContext* DcOf(DrawDevice* device) { return StateOf(device)->dc; }

// Indexed by the page code's numbers: join 0 is miter, 1 round and 2 bevel; cap 0 is flat, 1 round
// and 2 square.
constexpr int kJoinStyles[3] = {gfx::PS_JOIN_MITER, gfx::PS_JOIN_ROUND, gfx::PS_JOIN_BEVEL};
constexpr int kCapStyles[3] = {gfx::PS_ENDCAP_FLAT, gfx::PS_ENDCAP_ROUND, gfx::PS_ENDCAP_SQUARE};

int32_t Add(int32_t a, int32_t b) { return WrapAdd(a, b); }
// Subtraction that wraps as WrapAdd does, for the same damaged values.
int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Rounds by adding 0.5 and truncating; values beyond 32 bits are damaged.
int32_t RoundHalfUp(double v)
{
    // Non-finite input gives 0, and clamping before the cast keeps it defined. Truncation is
    // toward zero, so 2.5 gives 3, -2.5 gives -2 and -2.7 gives -2.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v + 0.5, -2147483648.0, 2147483647.0));
}

// ---- shared steps ----

void MakePen(DrawDevice* device)
{
    // The pen is built from the current join, cap, width and colour, so a join or cap change shows
    // only when this runs next.
    GdiDeviceState* s = StateOf(device);
    gfx::PenHandle pen = gfx::ExtCreatePen(gfx::PS_GEOMETRIC | device->penJoin | device->penEndCap, device->lineWidth,
                                           device->color);
    s->dc->SelectPen(pen);
    s->pen = pen; // the pen it replaces is dropped (deleted) when it was ours
    device->flags |= kDeviceOwnPen;
}

// One colour drives pen, brush and text together, so strokes, fills and text change at once.
void SetColor(DrawDevice* device, ColorRef color)
{
    GdiDeviceState* s = StateOf(device);
    device->color = color;
    MakePen(device);
    gfx::BrushHandle brush = gfx::CreateSolidBrush(color);
    s->dc->SelectBrush(brush);
    s->brush = brush;
    device->flags |= kDeviceOwnBrush;
    s->dc->SetTextColor(color);
}

void OpenPath(DrawDevice* device)
{
    // A second open inside an open path does not restart the bracket, so the figures already added
    // stay.
    if (device->inPath)
        return;
    device->inPath = 1;
    DcOf(device)->BeginPath();
}

bool ClosePath(DrawDevice* device)
{
    // Returns whether a bracket was open, which lets stroke and clip act only on a path that
    // exists.
    if (!device->inPath)
        return false;
    device->inPath = 0;
    DcOf(device)->EndPath();
    return true;
}

void MoveToInPath(DrawDevice* device, int32_t x, int32_t y)
{
    OpenPath(device);
    DcOf(device)->MoveTo(x, y);
}

// The text as characters: Windows-1252, or the symbol code page for a
// symbol-charset font; codes 20 to 31 become their typographic characters.
std::u32string TextCharacters(DrawDevice* device, const char* text, size_t length)
{
    // Overlong text is replaced by a single question mark, not cut short.
    if (length >= kMaxGdiTextLength)
        return U"?";
    const gfx::FontHandle& font = DcOf(device)->CurrentFont();
    bool symbol = font && font->IsSymbol();
    std::u32string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint8_t code = static_cast<uint8_t>(text[i]);
        // Codes 20 to 31 take their characters from a table whatever the font. Symbol fonts are
        // addressed at 0xF000 plus the byte, and other fonts go through the code page.
        if (code >= 20 && code <= 31)
            out.push_back(gfx::kLowCodeCharacters[code - 20]);
        else if (symbol)
            out.push_back(0xF000 + code);
        else
            out.push_back(gfx::Cp1252ToUnicode(code));
    }
    return out;
}

void DrawTextAt(DrawDevice* device, const char* text, size_t length, int32_t x, int32_t y)
{
    GdiDeviceState* s = StateOf(device);
    gfx::DeviceContext* dc = s->dc;
    std::u32string characters = TextCharacters(device, text, length);
    // The move comes first because, with update-current-position alignment, text is drawn at the
    // current position and advances it; DrawTextRelative reads that position for its next x.
    if (device->textAngle == 0) {
        dc->MoveTo(x, y);
        dc->TextOutW(x, y, characters);
        // Only unrotated text records its baseline y for relative text; rotated text leaves
        // lastTextY as it was.
        device->lastTextY = y;
        return;
    }
    gfx::FontHandle rotated;
    // The cached rotated font is reused only when it was made for the same angle. Otherwise a new
    // one is derived from the selected font, with escapement and orientation in tenths of a degree
    // (90 becomes 900) and the product clamped to 32 bits.
    if (s->rotatedFont && device->rotatedFontAngle == device->textAngle) {
        rotated = s->rotatedFont;
    } else if (dc->CurrentFont()) {
        gfx::LogFont description = dc->CurrentFont()->Description();
        int64_t tenths = static_cast<int64_t>(device->textAngle) * 10;
        description.escapement = description.orientation
            = static_cast<int32_t>(std::clamp<int64_t>(tenths, INT32_MIN, INT32_MAX));
        rotated = gfx::CreateFontIndirect(description);
    }
    // With no font selected and no matching cache, nothing is drawn.
    if (!rotated)
        return;
    // The rotated font is selected for this call only, and the previous font is put back
    // afterwards.
    gfx::FontHandle previous = dc->SelectFont(rotated);
    dc->MoveTo(x, y);
    dc->TextOutW(x, y, characters);
    dc->SelectFont(previous);
    // s->rotatedFont holds the handle; device->rotatedFont is only a raw copy of the same pointer.
    s->rotatedFont = rotated; // the older cached font, when another, is dropped
    device->rotatedFont = const_cast<gfx::GdiFont*>(rotated.get());
    device->rotatedFontAngle = device->textAngle;
}

void DrawTextRelative(DrawDevice* device, const char* text, size_t length, int32_t dx, int32_t dy)
{
    Point cp = DcOf(device)->GetCurrentPosition();
    // x continues from the current position and y from the last unrotated baseline, each shifted
    // by its offset.
    DrawTextAt(device, text, length, Add(cp.x, dx), Add(device->lastTextY, dy));
}

// ---- slots ----

void SetGray(DrawDevice* device, double level)
{
    double scaled = level * 255.0;
    // The level is scaled to 0..255 and truncated, so 0.5 gives 127. Values outside a byte wrap
    // through the mask (level 2 gives 510, which becomes 254), and non-finite or huge values give
    // black.
    uint8_t v = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18
        ? static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xFF)
        : 0;
    SetColor(device, gfx::Rgb(v, v, v));
}

void SetLineJoin(DrawDevice* device, int32_t join)
{
    // An out-of-range number leaves the setting unchanged; a new join takes effect at the next pen
    // creation.
    if (join >= 0 && join <= 2)
        device->penJoin = kJoinStyles[join];
}

void SetLineCap(DrawDevice* device, int32_t cap)
{
    if (cap >= 0 && cap <= 2)
        device->penEndCap = kCapStyles[cap];
}

void SetLineWidth(DrawDevice* device, int32_t width)
{
    // A width change rebuilds the pen at once, which also picks up any pending join or cap.
    device->lineWidth = width;
    MakePen(device);
}

void SaveState(DrawDevice* device)
{
    // Only the window origin is saved, in a single slot, so a second SaveState before RestoreState
    // replaces it. Saving also opens a path bracket.
    gfx::Point origin = DcOf(device)->GetWindowOrg();
    device->savedWindowOrigin = {origin.x, origin.y};
    OpenPath(device);
}

void RestoreState(DrawDevice* device)
{
    gfx::DeviceContext* dc = DcOf(device);
    // Clears any clip, not only one set since SaveState, then puts the origin back.
    dc->SelectClipRgn(nullptr);
    dc->SetWindowOrg(device->savedWindowOrigin.x, device->savedWindowOrigin.y);
}

void ClipWithPath(DrawDevice* device)
{
    // With no open path, the clip stays as it was; RGN_COPY makes the path the whole new clip
    // region.
    if (ClosePath(device))
        DcOf(device)->SelectClipPath(gfx::RGN_COPY);
}

// Fills the slots that this back end ignores.
void Nothing(DrawDevice*) {}

void SetCmykColor(DrawDevice* device, uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black)
{
    SetColor(device, CmykToColorRef(cyan, magenta, yellow, black));
}

void RectPath(DrawDevice* device, int32_t x, int32_t y, int32_t w, int32_t h)
{
    MoveToInPath(device, x, y);
    // Traces from (x, y) along the top edge to the other three corners; CloseFigure adds the
    // fourth side.
    Point corners[3] = {{Add(x, w), y}, {Add(x, w), Add(y, h)}, {x, Add(y, h)}};
    gfx::DeviceContext* dc = DcOf(device);
    dc->PolylineTo(corners, 3);
    dc->CloseFigure();
}

void RoundRectPath(DrawDevice* device, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Starts on the left edge, r below the top. Each arc sweeps 90 degrees around a corner centre
    // inset by r, starting at 180, 270, 0 and then 90 degrees.
    MoveToInPath(device, x, Add(y, r));
    gfx::DeviceContext* dc = DcOf(device);
    uint32_t radius = static_cast<uint32_t>(r < 0 ? -static_cast<int64_t>(r) : r);
    dc->AngleArc(Add(x, r), Sub(Add(y, h), r), radius, 180, 90);
    dc->AngleArc(Sub(Add(x, w), r), Sub(Add(y, h), r), radius, 270, 90);
    dc->AngleArc(Sub(Add(x, w), r), Add(y, r), radius, 0, 90);
    dc->AngleArc(Add(x, r), Add(y, r), radius, 90, 90);
    dc->CloseFigure();
}

void Translate(DrawDevice* device, int32_t dx, int32_t dy)
{
    gfx::DeviceContext* dc = DcOf(device);
    gfx::Point origin = dc->GetWindowOrg();
    // Moving the window origin by minus the offset shifts later drawing by plus it. Translate(100,
    // 50) from origin (0, 0) gives origin (-100, -50), so page point (0, 0) lands where (100, 50)
    // was.
    dc->SetWindowOrg(Sub(origin.x, dx), Sub(origin.y, dy));
}

// Coordinate rotation does nothing here; only RotateAbout changes anything, and only the text
// angle.
void Rotate(DrawDevice*, int32_t) {}

void RotateAbout(DrawDevice* device, int32_t, int32_t, int32_t angle)
{
    // The centre is ignored; each call subtracts its angle from the text angle, with wrapping.
    device->textAngle = Sub(device->textAngle, angle);
}

// The absolute value is taken in 64 bits, so INT32_MIN gets a magnitude of 2^31, which fits in 32
// unsigned bits.
uint32_t Radius(int32_t r) { return static_cast<uint32_t>(r < 0 ? -static_cast<int64_t>(r) : r); }

void ArcPath(DrawDevice* device, int32_t x, int32_t y, int32_t r, int32_t start, int32_t end)
{
    // The sweep end - start is computed in double so that extreme angles do not overflow; the
    // reverse slot sweeps start - end instead.
    DcOf(device)->AngleArc(x, y, Radius(r), start, static_cast<double>(end) - start);
}

void ArcPathReverse(DrawDevice* device, int32_t x, int32_t y, int32_t r, int32_t start, int32_t end)
{
    DcOf(device)->AngleArc(x, y, Radius(r), start, static_cast<double>(start) - end);
}

void FillCircle(DrawDevice* device, int32_t x, int32_t y, int32_t r)
{
    gfx::DeviceContext* dc = DcOf(device);
    // A null pen makes the circle a pure fill, with no outline in the current pen.
    gfx::PenHandle previous = dc->SelectPen(gfx::GetStockPen(gfx::NULL_PEN));
    dc->Ellipse(Sub(x, r), Sub(y, r), Add(x, r), Add(y, r));
    dc->SelectPen(previous);
}

void FillPath(DrawDevice* device)
{
    // Unlike stroke and clip, the fill runs even when no bracket was open.
    ClosePath(device);
    DcOf(device)->FillPath();
}

void MoveTo(DrawDevice* device, int32_t x, int32_t y) { MoveToInPath(device, x, y); }

void StrokePath(DrawDevice* device)
{
    if (ClosePath(device))
        DcOf(device)->StrokePath();
}

void LineTo(DrawDevice* device, int32_t x, int32_t y)
{
    // A line outside a path is dropped.
    if (device->inPath)
        DcOf(device)->LineTo(x, y);
}

void DrawLine(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    if (device->shapesOff)
        return;
    gfx::DeviceContext* dc = DcOf(device);
    // Only flat-capped, axis-aligned lines wider than thickLineThreshold take this path. The width
    // is split about the line: width 31 gives half 15, so a horizontal line covers y - 15 to y +
    // 16.
    if (device->penEndCap == gfx::PS_ENDCAP_FLAT && device->lineWidth > device->thickLineThreshold
        && (dx == 0 || dy == 0)) {
        // Thick straight lines as filled rectangles: their widths come out exact.
        gfx::PenHandle thin
            = device->color == 0 ? gfx::GetStockPen(gfx::BLACK_PEN) : gfx::CreatePen(gfx::PS_SOLID, 0, device->color);
        gfx::PenHandle previous = dc->SelectPen(thin);
        int32_t width = device->lineWidth, half = width / 2;
        if (dx != 0)
            dc->Rectangle(x, Sub(y, half), Add(x, dx), Sub(Add(y, width), half));
        else
            dc->Rectangle(Sub(x, half), y, Sub(Add(x, width), half), Add(y, dy));
        dc->SelectPen(previous);
        return;
    }
    // Other lines are drawn directly with the current pen, outside any path.
    dc->MoveTo(x, y);
    dc->LineTo(Add(x, dx), Add(y, dy));
}

void StrokeSegment(DrawDevice* device, int32_t x, int32_t y)
{
    // Ends the path at (x, y) and strokes it, then opens a new path at the same point so the next
    // LineTo continues from there.
    LineTo(device, x, y);
    StrokePath(device);
    MoveTo(device, x, y);
}

void DrawDashedLine(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n, int32_t gapFactor,
                    int32_t dashFactor, int32_t flag)
{
    // Ends any open path bracket without stroking it.
    ClosePath(device);
    double gap = 0, dash = 0, length = 0;
    ScaleVector(dx, dy, n, gapFactor, dashFactor, &gap, &dash, &length);
    // ScaleVector returns the gap first and the dash second. A zero length, a non-finite size or a
    // non-positive period draws nothing.
    if (length == 0 || !std::isfinite(dash) || !std::isfinite(gap) || !(dash + gap > 0))
        return;
    // The dashes lie on the segment from (x - dx, y - dy) to (x, y), and the 0.01 lets a quotient
    // just below a whole number count as that number. Example: dx 100, dy 0, n 10, gap factor 2
    // and dash factor 3 give gap 20, dash 30 and two dashes. Flag 0 starts after one gap, so the
    // dashes run x-80 to x-50 and x-30 to x. Flag 1 adds a third dash and starts at x-100.
    double counted = std::floor(length / (dash + gap) + 0.01) + (flag == 1 ? 1 : 0);
    if (!(counted > 0))
        return;
    double ux = dx / length, uy = dy / length;
    double sx = static_cast<double>(x) - dx, sy = static_cast<double>(y) - dy;
    if (flag == 0) {
        sx += gap * ux;
        sy += gap * uy;
    }
    if (!TakeDashes(device, counted)) {
        // Too many to draw one by one: the line they make, solid.
        Point line[2] = {{RoundHalfUp(sx), RoundHalfUp(sy)}, {x, y}};
        int two = 2;
        DcOf(device)->PolyPolyline(line, &two, 1);
        return;
    }
    int count = static_cast<int>(counted);
    std::vector<Point> points;
    // Each dash is its own two-point polyline, and all are drawn in one PolyPolyline call.
    std::vector<int> counts(static_cast<size_t>(count), 2);
    points.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        // Each position is computed from the start rather than accumulated, so rounding does not
        // drift along the line.
        double ax = sx + i * (dash + gap) * ux, ay = sy + i * (dash + gap) * uy;
        points.push_back({RoundHalfUp(ax), RoundHalfUp(ay)});
        points.push_back({RoundHalfUp(ax + dash * ux), RoundHalfUp(ay + dash * uy)});
    }
    DcOf(device)->PolyPolyline(points.data(), counts.data(), count);
}

void ShowRepeatedChar(DrawDevice* device, int32_t x, int32_t y, int32_t character, int32_t count)
{
    // A non-positive count draws nothing; larger counts are capped at kMaxGdiRepeatedChars.
    if (count <= 0)
        return;
    std::string text(static_cast<size_t>(std::min(count, kMaxGdiRepeatedChars)), static_cast<char>(character));
    DrawTextAt(device, text.data(), text.size(), x, y);
}

void ShowLastChar(DrawDevice* device)
{
    // A negative lastChar means no character since the last reset, which sets it to -1.
    if (device->lastChar < 0)
        return;
    char text = static_cast<char>(device->lastChar);
    DrawTextRelative(device, &text, 1, 0, 0);
}

void ShowText(DrawDevice* device, const char* text, int32_t x, int32_t y)
{
    // Null text draws nothing; text ends at its first zero byte.
    if (text)
        DrawTextAt(device, text, std::strlen(text), x, y);
}

void ShowTextRelative(DrawDevice* device, const char* text, int32_t dx, int32_t dy)
{
    if (text)
        DrawTextRelative(device, text, std::strlen(text), dx, dy);
}

void ShowTextOutline(DrawDevice* device, const char* text, int32_t x, int32_t y)
{
    // The text is drawn inside the path bracket, so its outlines join the path that StrokePath
    // then strokes. x comes from the move and y from lastTextY.
    MoveToInPath(device, x, y);
    if (text)
        DrawTextRelative(device, text, std::strlen(text), 0, 0);
    StrokePath(device);
}

void FillPolygonPath(DrawDevice* device, const DrawPoint* points, int count)
{
    // count is 3 or 4: the first point starts the figure and at most three more fit in rest.
    // CloseFigure closes the outline before the fill.
    MoveToInPath(device, points[0].x, points[0].y);
    Point rest[3];
    for (int i = 1; i < count; ++i)
        rest[i - 1] = {points[i].x, points[i].y};
    gfx::DeviceContext* dc = DcOf(device);
    dc->PolylineTo(rest, count - 1);
    dc->CloseFigure();
    FillPath(device);
}

void FillTriangle(DrawDevice* device, const DrawPoint* points) { FillPolygonPath(device, points, 3); }

void FillQuad(DrawDevice* device, const DrawPoint* points) { FillPolygonPath(device, points, 4); }

void BezierTo(DrawDevice* device, const DrawPoint* three)
{
    Point p[3] = {{three[0].x, three[0].y}, {three[1].x, three[1].y}, {three[2].x, three[2].y}};
    DcOf(device)->PolyBezierTo(p, 3);
}

void CurveTo(DrawDevice* device, const DrawPoint* points, int32_t continuePath)
{
    // With continuePath set, P0 is ignored and the curve starts from the current point.
    if (!continuePath)
        MoveToInPath(device, points[0].x, points[0].y);
    BezierTo(device, points + 1);
}

void FillCurvedBand(DrawDevice* device, const DrawPoint* p, DrawPoint origin, int32_t)
{
    // Points of this call only: p[0] is P1.
    MoveToInPath(device, origin.x, origin.y);
    // The outline runs from origin, along a curve through P5..P7 (p[4..6]), straight to P4 (p[3]),
    // then along a curve through P1..P3 (p[0..2]), and is filled; the flag is unused.
    DrawPoint second[3] = {p[4], p[5], p[6]};
    BezierTo(device, second);
    DcOf(device)->LineTo(p[3].x, p[3].y);
    DrawPoint first[3] = {p[0], p[1], p[2]};
    BezierTo(device, first);
    FillPath(device);
}

void FillCurvedShape(DrawDevice* device, const DrawPoint* p, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (device->shapesOff)
        return;
    // The outline runs from P0 along a curve to P3, straight to P4, then along two curves through
    // P5..P10. Dash, gap, percents and flag are unused, so the whole shape is filled.
    MoveToInPath(device, p[0].x, p[0].y);
    BezierTo(device, p + 1);
    DcOf(device)->LineTo(p[4].x, p[4].y);
    Point rest[6];
    for (int i = 0; i < 6; ++i)
        rest[i] = {p[5 + i].x, p[5 + i].y};
    DcOf(device)->PolyBezierTo(rest, 6);
    FillPath(device);
}

// Slot 35 draws nothing on this back end.
void StrokeCurveSpan(DrawDevice*, const DrawPoint*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void FillSlantedBar(DrawDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness)
{
    if (device->shapesOff)
        return;
    // A parallelogram: the edge (x1, y1)-(x2, y2) and the same edge shifted by -thickness in y.
    // Example: (0, 100), (200, 80) with thickness 20 give (200, 60) and (0, 80) as the other
    // corners.
    DrawPoint corners[4] = {{x1, y1}, {x2, y2}, {x2, Sub(y2, thickness)}, {x1, Sub(y1, thickness)}};
    FillPolygonPath(device, corners, 4);
}

void StrokeBracket(DrawDevice* device, int32_t inset, int32_t depth, int32_t width, int32_t dx, int32_t dy,
                   int32_t lineWidth)
{
    ClosePath(device);
    gfx::DeviceContext* dc = DcOf(device);
    gfx::PenHandle previous;
    // A pen for a different width is selected only for this bracket. When the width matches,
    // previous stays empty and nothing is restored.
    if (lineWidth != device->lineWidth)
        previous = dc->SelectPen(gfx::CreatePen(gfx::PS_SOLID, lineWidth, device->color));
    // The bracket is placed relative to the current position, which is put back at the end.
    Point remembered = dc->GetCurrentPosition();
    int32_t X = Add(remembered.x, dx), Y = Add(remembered.y, dy);
    if (inset != 0) {
        // With an inset, the bracket is one curve from (X, Y) to (X + width, Y) whose control
        // points lie depth away and inset from each end.
        DrawPoint curve[4] = {{X, Y}, {Add(X, inset), Add(Y, depth)}, {Sub(Add(X, width), inset), Add(Y, depth)},
                              {Add(X, width), Y}};
        CurveTo(device, curve, 0);
    } else {
        // Without an inset, it is three lines: depth 40 and width 200 go (X, Y), (X, Y + 40), (X +
        // 200, Y + 40), (X + 200, Y).
        MoveToInPath(device, X, Y);
        dc->LineTo(X, Add(Y, depth));
        dc->LineTo(Add(X, width), Add(Y, depth));
        dc->LineTo(Add(X, width), Y);
    }
    StrokePath(device);
    if (previous)
        dc->SelectPen(previous);
    dc->MoveTo(remembered.x, remembered.y);
}

void SelectFont(DrawDevice* device, const FontDescription* font, int32_t height, int32_t, int32_t slant)
{
    GdiDeviceState* s = StateOf(device);
    gfx::LogFont description;
    // With no description, a default LogFont is used apart from the height and slant.
    if (font) {
        description.escapement = font->lfEscapement;
        description.orientation = font->lfOrientation;
        description.weight = font->lfWeight;
        description.italic = font->lfItalic != 0;
        description.charSet = font->lfCharSet;
        description.pitchAndFamily = font->lfPitchAndFamily;
        description.faceName.assign(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    }
    // A negative height asks for the character height rather than the cell height. INT32_MIN
    // cannot be negated, so it becomes INT32_MAX. The width argument is ignored.
    description.height = height == INT32_MIN ? INT32_MAX : -height;
    // A nonzero slant overrides the description's escapement and orientation, in tenths of a
    // degree.
    if (slant != 0) {
        int64_t tenths = static_cast<int64_t>(slant) * 10;
        description.escapement = description.orientation
            = static_cast<int32_t>(std::clamp<int64_t>(tenths, INT32_MIN, INT32_MAX));
    }
    gfx::FontHandle created = gfx::CreateFontIndirect(description);
    gfx::FontHandle replaced = s->dc->SelectFont(created);
    // The first font replaced is the surface's own, kept so that ReleaseSelections can put it
    // back. Fonts replaced later belong to the back end and are dropped through s->font.
    if (!s->ownFont) {
        s->ownFont = replaced;
        device->ownFont = const_cast<gfx::GdiFont*>(replaced.get());
    }
    // The rotated-font cache survives only when it is the font just deselected.
    if (s->rotatedFont != replaced) {
        s->rotatedFont.reset();
        device->rotatedFont = nullptr;
    }
    s->font = created; // the back end's previous font is dropped
    if (description.charSet == gfx::SYMBOL_CHARSET)
        device->flags |= kDeviceSymbolFont;
    else
        device->flags &= ~kDeviceSymbolFont;
}

void ShowChar(DrawDevice* device, int32_t x, int32_t y, int32_t character)
{
    char text = static_cast<char>(character);
    DrawTextAt(device, &text, 1, x, y);
}

// Slots 40 to 43 and 45 return 0; slot 44 returns -1 through ReservedFailure.
int ReservedNothing(DrawDevice*) { return 0; }
int ReservedFailure(DrawDevice*) { return -1; }

} // namespace

// Listed in DrawOps slot order. Slot 7 (clip intersection) does nothing, and slot 18 (even-odd
// fill) fills as slot 17 does.
const DrawOps GdiDrawOps = {
    SetGray, SetLineJoin, SetLineCap, SetLineWidth, SaveState, RestoreState, ClipWithPath, Nothing, SetCmykColor,
    RectPath, RoundRectPath, Translate, Rotate, RotateAbout, ArcPath, ArcPathReverse, FillCircle, FillPath, FillPath,
    MoveTo, StrokePath, LineTo, DrawLine, StrokeSegment, DrawDashedLine, ShowRepeatedChar, ShowLastChar, ShowText,
    ShowTextRelative, ShowTextOutline, FillTriangle, FillQuad, CurveTo, FillCurvedBand, FillCurvedShape,
    StrokeCurveSpan, FillSlantedBar, StrokeBracket, SelectFont, ShowChar,
    {ReservedNothing, ReservedNothing, ReservedNothing, ReservedNothing, ReservedFailure, ReservedNothing},
};

ColorRef CmykToColorRef(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black)
{
    // Inputs are read as percentages: each component is 255 minus the ink's coverage, with black
    // added on top. With black 0, ink 0 gives 255, ink 50 gives 127 and ink 100 gives 0; black 100
    // gives 0 whatever the ink. Results outside a byte are masked.
    int k = black;
    auto component = [k](int x) {
        return static_cast<uint8_t>((255 - ((((100 - k) * x * 255 + 50) / 100 + k * 255 + 50) / 100)) & 0xFF);
    };
    return gfx::Rgb(component(cyan), component(magenta), component(yellow));
}

void GdiDeviceState::ReleaseSelections(DrawDevice& device)
{
    // A bracket a damaged page left open would swallow the next page's lines.
    if (dc->InPathBracket())
        dc->AbortPath();
    if (ownFont) {
        dc->SelectFont(ownFont);
        // Forgotten once back: the next page's first font remembers it again
        // instead of dropping the surface's own font.
        ownFont.reset();
        device.ownFont = nullptr;
        font.reset();
    }
    // The cached rotated font is dropped at every reset.
    rotatedFont.reset();
    device.rotatedFont = nullptr;
    // Only a pen that this back end made is replaced, and it is replaced by the stock black pen.
    if (device.flags & kDeviceOwnPen) {
        device.flags &= ~kDeviceOwnPen;
        dc->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
        pen.reset();
    }
}

int32_t GdiDeviceState::ThickLineThreshold() const
{
    // Two device pixels in page units: with window extent 1440 and viewport extent 96, 2 * 1440 /
    // 96 gives 30. A zero viewport extent returns the default.
    gfx::Size window = dc->GetWindowExt(), viewport = dc->GetViewportExt();
    int64_t wx = window.cx < 0 ? -static_cast<int64_t>(window.cx) : window.cx;
    int64_t vx = viewport.cx < 0 ? -static_cast<int64_t>(viewport.cx) : viewport.cx;
    if (vx == 0)
        return kDefaultThickLineThreshold;
    return static_cast<int32_t>(std::min<int64_t>(2 * wx / vx, INT32_MAX));
}

void MapTwipsToDevice(gfx::DeviceContext& dc)
{
    // 1440 window units map to one inch of device pixels, so one page unit is a twip (1/1440 inch)
    // on both axes.
    dc.SetMapMode(gfx::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowExt(1440, 1440);
    dc.SetViewportExt(dc.GetDeviceCaps(gfx::LOGPIXELSX), dc.GetDeviceCaps(gfx::LOGPIXELSY));
}

int DrawPageWithGdi(const MtdFile& file, int index, gfx::DeviceContext& dc, ColorRef color, bool shapesOff)
{
    int32_t size = 0;
    const uint8_t* code = file.GetPage(index, &size);
    // A page the file cannot supply is reported damaged before any drawing.
    if (!code)
        return kPageCodeDamaged;
    // RestoreDC with this index undoes everything the page selects or changes in the context.
    int saved = dc.SaveDC();
    // The state lives on the stack for this call only, and the device keeps a raw pointer to it.
    GdiDeviceState state(&dc);
    std::unique_ptr<DrawDevice> device = NewDrawDevice(&state, &GdiDrawOps);
    // Flat caps and mitred joins are the starting pen style; the page's join and cap slots may
    // change them.
    device->penEndCap = gfx::PS_ENDCAP_FLAT;
    device->penJoin = gfx::PS_JOIN_MITER;
    device->shapesOff = shapesOff ? 1 : 0;
    dc.SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
    dc.SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
    dc.SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
    dc.SetBkMode(gfx::TRANSPARENT);
    // A non-black colour tints the brush and the text from the start. The pen stays the stock
    // black one until the page sets a colour or a width.
    if (color != gfx::kBlack) {
        device->color = color;
        state.brush = gfx::CreateSolidBrush(color);
        dc.SelectBrush(state.brush);
        device->flags |= kDeviceOwnBrush;
        dc.SetTextColor(color);
    } else {
        dc.SetTextColor(gfx::kBlack);
    }
    // The interpreter's result is returned unchanged, after the context is restored.
    int result = RunPageCode(device.get(), &file, code, size);
    dc.RestoreDC(saved);
    return result;
}

} // namespace score
