/*
 * Emulates a GDI-style device context on top of a cairo context. All drawing attributes live in
 * state_: selected pen, brush, font and bitmap, mapping mode with window and viewport origins and
 * extents, clip region, current position and path. SaveDC copies state_ onto a stack, and
 * RestoreDC takes it back. Every drawing call maps logical coordinates to whole device units and
 * builds a Path in device units. Between BeginPath and EndPath that path grows the open path;
 * otherwise StrokeDevicePath or FillDevicePath draws it at once, after checking its bounds and
 * charging its estimated cost to a per-page work budget. Factories choose deviceToSurface_ (points
 * per dot on vector surfaces), and memory contexts retarget cairo whenever a bitmap is selected.
 */
#include "platform/gfx/dc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::gfx {

namespace {

// A vector surface measures in points, so a 300 dpi context draws at 72/300 = 0.24 points per dot.
constexpr double kPointsPerInch = 72.0;
// A sweep beyond a few turns is damaged input, not drawing.
constexpr double kMaxSweepDegrees = 4 * 360.0;
// Coordinates beyond this are refused (cairo's fixed point cannot hold them).
constexpr double kDeviceLimit = 4e6;

// NaN and infinities fail isfinite, and finite values must stay within ±4e6 device units.
bool Usable(PointD p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < kDeviceLimit && std::fabs(p.y) < kDeviceLimit; }

int32_t ClampToInt(double v)
{
    // Only NaN is unequal to itself and maps to 0. Infinities and out-of-range values clamp to the
    // int32 limits, and fractions truncate toward zero.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

struct FixedMapping {
    int mode;
    int32_t unitsPerInch;
};
// Logical units per inch for each fixed mode: tenths and hundredths of a millimetre, hundredths
// and thousandths of an inch, and twips.
constexpr FixedMapping kFixedMappings[] = {
    {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};

} // namespace

// ---- construction ----

DeviceContext::DeviceContext(cairo_surface_t* target, DeviceInfo info, double deviceToSurface)
    : info_(info), deviceToSurface_(deviceToSurface)
{
    // A new context starts with a black pen, a white brush and the system font.
    state_.pen = GetStockPen(BLACK_PEN);
    state_.brush = GetStockBrush(WHITE_BRUSH);
    state_.font = GetSystemFont();
    Retarget(target);
}

DeviceContext::~DeviceContext()
{
    if (cr_)
        cairo_destroy(cr_);
}

// cairo state does not carry over to a new target, so antialiasing is turned off again (hard pixel
// edges) and the device-to-surface scale is reapplied.
void DeviceContext::Retarget(cairo_surface_t* target)
{
    if (cr_)
        cairo_destroy(cr_);
    target_ = target;
    cr_ = cairo_create(target);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    if (deviceToSurface_ != 1.0)
        cairo_scale(cr_, deviceToSurface_, deviceToSurface_);
}

std::unique_ptr<DeviceContext> DeviceContext::ForSurface(Surface& surface, DeviceInfo info)
{
    // Both resolutions must lie in 1..10000, or no context is made.
    if (info.dpiX <= 0 || info.dpiY <= 0 || info.dpiX > 10000 || info.dpiY > 10000)
        return nullptr;
    double toSurface = 1.0;
    if (surface.IsVector()) {
        // One scale for both directions: PDF dots are square.
        info.dpiY = info.dpiX;
        // Example: at 600 dpi toSurface is 0.12, so a 595-point page gets width lround(595 / 0.12)
        // = 4958 dots.
        toSurface = kPointsPerInch / info.dpiX;
    }
    if (info.width <= 0)
        info.width = static_cast<int>(std::lround(surface.Width() / toSurface));
    if (info.height <= 0)
        info.height = static_cast<int>(std::lround(surface.Height() / toSurface));
    // Unset physical sizes default to the printable size plus its offset.
    if (info.physicalWidth <= 0)
        info.physicalWidth = info.width + info.physicalOffsetX;
    if (info.physicalHeight <= 0)
        info.physicalHeight = info.height + info.physicalOffsetY;
    std::unique_ptr<DeviceContext> dc(new DeviceContext(surface.Native(), info, toSurface));
    dc->vector_ = surface.IsVector();
    return dc;
}

std::unique_ptr<DeviceContext> DeviceContext::ForCairoSurface(cairo_surface_t* target, DeviceInfo info)
{
    // Only an image surface can supply a width and height. For other surfaces they stay as given,
    // and vector_ makes EndPage emit a page.
    if (!target || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS || info.dpiX <= 0 || info.dpiY <= 0)
        return nullptr;
    bool image = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
    if (image && info.width <= 0)
        info.width = cairo_image_surface_get_width(target);
    if (image && info.height <= 0)
        info.height = cairo_image_surface_get_height(target);
    if (info.physicalWidth <= 0)
        info.physicalWidth = info.width + info.physicalOffsetX;
    if (info.physicalHeight <= 0)
        info.physicalHeight = info.height + info.physicalOffsetY;
    std::unique_ptr<DeviceContext> dc(new DeviceContext(target, info, 1.0));
    // Only image pixels can be combined bit by bit.
    dc->vector_ = !image;
    return dc;
}

// A memory context starts on a 1x1 monochrome placeholder bitmap. It takes the reference's
// resolution when one is given, and the DeviceInfo defaults otherwise.
std::unique_ptr<DeviceContext> DeviceContext::CreateCompatibleDC(const DeviceContext* reference)
{
    DeviceInfo info;
    if (reference) {
        info.dpiX = reference->info_.dpiX;
        info.dpiY = reference->info_.dpiY;
    }
    info.width = info.height = info.physicalWidth = info.physicalHeight = 1;
    BitmapHandle placeholder = GdiBitmap::Create(1, 1, true);
    if (!placeholder)
        return nullptr;
    std::unique_ptr<DeviceContext> dc(new DeviceContext(placeholder->Native(), info, 1.0));
    dc->memory_ = true;
    dc->state_.bitmap = placeholder;
    dc->info_.bitsPerPixel = 1;
    return dc;
}

BitmapHandle DeviceContext::CreateCompatibleBitmap(int width, int height) const
{
    return GdiBitmap::Create(width, height, IsMonochrome());
}

// ---- mapping ----

int DeviceContext::SetMapMode(int mode)
{
    // A mode outside MM_TEXT..MM_ANISOTROPIC is refused with 0, and nothing changes.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int previous = state_.mapMode;
    state_.mapMode = mode;
    // MM_TEXT makes one logical unit one device unit. The isotropic and anisotropic modes keep
    // whatever extents were already set.
    if (mode == MM_TEXT) {
        state_.windowExt = {1, 1};
        state_.viewportExt = {1, 1};
    }
    for (const FixedMapping& fixed : kFixedMappings) {
        if (fixed.mode == mode) {
            state_.windowExt = {fixed.unitsPerInch, fixed.unitsPerInch};
            // The negative viewport height makes y grow upward. Example: MM_LOMETRIC at 300 dpi
            // gives 300/254 ≈ 1.18 device units per tenth of a millimetre across, and -1.18 down.
            state_.viewportExt = {info_.dpiX, -info_.dpiY};
        }
    }
    return previous;
}

Point DeviceContext::SetWindowOrg(int32_t x, int32_t y)
{
    Point previous = state_.windowOrg;
    state_.windowOrg = {x, y};
    return previous;
}

Point DeviceContext::SetViewportOrg(int32_t x, int32_t y)
{
    Point previous = state_.viewportOrg;
    state_.viewportOrg = {x, y};
    return previous;
}

Point DeviceContext::OffsetWindowOrg(int32_t dx, int32_t dy)
{
    Point previous = state_.windowOrg;
    // The sum is taken in double and clamped, so 2147483000 + 1000 gives 2147483647 rather than
    // wrapping.
    state_.windowOrg = {ClampToInt(static_cast<double>(previous.x) + dx), ClampToInt(static_cast<double>(previous.y) + dy)};
    return previous;
}

Point DeviceContext::OffsetViewportOrg(int32_t dx, int32_t dy)
{
    Point previous = state_.viewportOrg;
    state_.viewportOrg = {ClampToInt(static_cast<double>(previous.x) + dx),
                          ClampToInt(static_cast<double>(previous.y) + dy)};
    return previous;
}

namespace {

// Isotropic mapping: the viewport extent shrinks so that a logical unit is
// as long across as down.
void MakeIsotropic(Size window, Size* viewport)
{
    // Only magnitudes are compared, and each axis keeps its sign. Example: window 100x100 and
    // viewport 400x200 give sx 4 and sy 2, so cx becomes round(2 × 100) = 200, a 200x200 viewport.
    double sx = std::fabs(static_cast<double>(viewport->cx) / window.cx);
    double sy = std::fabs(static_cast<double>(viewport->cy) / window.cy);
    if (sx > sy)
        viewport->cx = ClampToInt(std::copysign(std::round(sy * std::fabs(static_cast<double>(window.cx))), viewport->cx));
    else if (sy > sx)
        viewport->cy = ClampToInt(std::copysign(std::round(sx * std::fabs(static_cast<double>(window.cy))), viewport->cy));
}

} // namespace

Size DeviceContext::SetWindowExt(int32_t cx, int32_t cy)
{
    Size previous = state_.windowExt;
    // Extents change only in the isotropic and anisotropic modes, and only to nonzero values.
    // Otherwise the old extent is kept, and it is still returned.
    if ((state_.mapMode == MM_ISOTROPIC || state_.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        state_.windowExt = {cx, cy};
        if (state_.mapMode == MM_ISOTROPIC)
            MakeIsotropic(state_.windowExt, &state_.viewportExt);
    }
    return previous;
}

Size DeviceContext::SetViewportExt(int32_t cx, int32_t cy)
{
    Size previous = state_.viewportExt;
    if ((state_.mapMode == MM_ISOTROPIC || state_.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        state_.viewportExt = {cx, cy};
        if (state_.mapMode == MM_ISOTROPIC)
            MakeIsotropic(state_.windowExt, &state_.viewportExt);
    }
    return previous;
}

Size DeviceContext::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    Size previous = state_.windowExt;
    if (xDenom == 0 || yDenom == 0)
        return previous;
    // The new extent is old × num / denom in double, truncated. Example: 1000 × 1 / 3 gives 333. A
    // zero denominator leaves things as they are, and a zero result is refused by SetWindowExt.
    int32_t cx = ClampToInt(static_cast<double>(previous.cx) * xNum / xDenom);
    int32_t cy = ClampToInt(static_cast<double>(previous.cy) * yNum / yDenom);
    SetWindowExt(cx, cy);
    return previous;
}

Size DeviceContext::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    Size previous = state_.viewportExt;
    if (xDenom == 0 || yDenom == 0)
        return previous;
    int32_t cx = ClampToInt(static_cast<double>(previous.cx) * xNum / xDenom);
    int32_t cy = ClampToInt(static_cast<double>(previous.cy) * yNum / yDenom);
    SetViewportExt(cx, cy);
    return previous;
}

double DeviceContext::DeviceScaleX() const
{
    // Device units per logical unit along each axis; the sign comes from the extents.
    return static_cast<double>(state_.viewportExt.cx) / state_.windowExt.cx;
}

double DeviceContext::DeviceScaleY() const
{
    return static_cast<double>(state_.viewportExt.cy) / state_.windowExt.cy;
}

PointD DeviceContext::LogicalToDevice(double x, double y) const
{
    // Example: window origin (100,0), viewport origin (10,10) and scale 2 map logical (150,5) to
    // ((150-100)×2+10, 5×2+10) = (110,20).
    return {(x - state_.windowOrg.x) * DeviceScaleX() + state_.viewportOrg.x,
            (y - state_.windowOrg.y) * DeviceScaleY() + state_.viewportOrg.y};
}

PointD DeviceContext::DeviceToLogical(double x, double y) const
{
    return {(x - state_.viewportOrg.x) / DeviceScaleX() + state_.windowOrg.x,
            (y - state_.viewportOrg.y) / DeviceScaleY() + state_.windowOrg.y};
}

Point DeviceContext::LPtoDP(Point p) const
{
    // Far beyond any surface, but differences of two still fit 32 bits.
    constexpr double kLimit = 1073741823.0;
    PointD d = LogicalToDevice(p.x, p.y);
    // Coordinates are rounded to the nearest unit before clamping to ±1073741823.
    return {ClampToInt(std::clamp(std::round(d.x), -kLimit, kLimit)),
            ClampToInt(std::clamp(std::round(d.y), -kLimit, kLimit))};
}

Point DeviceContext::DPtoLP(Point p) const
{
    PointD l = DeviceToLogical(p.x, p.y);
    return {ClampToInt(std::round(l.x)), ClampToInt(std::round(l.y))};
}

PointD DeviceContext::ToDevice(int32_t x, int32_t y) const
{
    // Passing through LPtoDP puts every path point on a whole device unit.
    Point p = LPtoDP({x, y});
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

int DeviceContext::GetDeviceCaps(int index) const
{
    // Example: 2480 dots at 300 dpi gives 2480 × 25.4 / 300 = 209.97, which rounds to 210 mm.
    auto millimetres = [](int units, int dpi) { return static_cast<int>(std::lround(units * 25.4 / dpi)); };
    switch (index) {
    case TECHNOLOGY:
        return info_.printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
        return millimetres(info_.width, info_.dpiX);
    case VERTSIZE:
        return millimetres(info_.height, info_.dpiY);
    case HORZRES:
        return info_.width;
    case VERTRES:
        return info_.height;
    case BITSPIXEL:
        return IsMonochrome() ? 1 : info_.bitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // -1 marks a colour device.
        return IsMonochrome() ? 2 : -1;
    case LOGPIXELSX:
        return info_.dpiX;
    case LOGPIXELSY:
        return info_.dpiY;
    case PHYSICALWIDTH:
        // The physical values are reported only for printers, and are 0 for every other device.
        return info_.printer ? info_.physicalWidth : 0;
    case PHYSICALHEIGHT:
        return info_.printer ? info_.physicalHeight : 0;
    case PHYSICALOFFSETX:
        return info_.printer ? info_.physicalOffsetX : 0;
    case PHYSICALOFFSETY:
        return info_.printer ? info_.physicalOffsetY : 0;
    default:
        return 0;
    }
}

// ---- objects and modes ----

PenHandle DeviceContext::SelectPen(PenHandle pen)
{
    // A null handle is refused with nullptr and leaves the selection alone. Otherwise the swap
    // hands back the handle that was selected.
    if (!pen)
        return nullptr;
    std::swap(pen, state_.pen);
    return pen;
}

BrushHandle DeviceContext::SelectBrush(BrushHandle brush)
{
    if (!brush)
        return nullptr;
    std::swap(brush, state_.brush);
    return brush;
}

FontHandle DeviceContext::SelectFont(FontHandle font)
{
    if (!font)
        return nullptr;
    std::swap(font, state_.font);
    return font;
}

BitmapHandle DeviceContext::SelectBitmap(BitmapHandle bitmap)
{
    // Only a memory context takes a bitmap. Selecting one resizes the reported device, sets 1 or
    // 32 bits per pixel and points cairo at the bitmap's surface.
    if (!memory_ || !bitmap)
        return nullptr;
    std::swap(bitmap, state_.bitmap);
    info_.width = info_.physicalWidth = state_.bitmap->Width();
    info_.height = info_.physicalHeight = state_.bitmap->Height();
    info_.bitsPerPixel = state_.bitmap->IsMonochrome() ? 1 : 32;
    Retarget(state_.bitmap->Native());
    return bitmap;
}

ColorRef DeviceContext::SetTextColor(ColorRef color)
{
    ColorRef previous = state_.textColor;
    // Bits above the low 24 are dropped, so only red, green and blue are kept.
    state_.textColor = color & 0xFFFFFF;
    return previous;
}

ColorRef DeviceContext::SetBkColor(ColorRef color)
{
    ColorRef previous = state_.bkColor;
    state_.bkColor = color & 0xFFFFFF;
    return previous;
}

int DeviceContext::SetBkMode(int mode)
{
    int previous = state_.bkMode;
    // Any other mode is ignored, but the current one is still returned.
    if (mode == TRANSPARENT || mode == OPAQUE)
        state_.bkMode = mode;
    return previous;
}

unsigned DeviceContext::SetTextAlign(unsigned align)
{
    unsigned previous = state_.textAlign;
    state_.textAlign = align;
    return previous;
}

int DeviceContext::SetPolyFillMode(int mode)
{
    int previous = state_.fillMode;
    if (mode == ALTERNATE || mode == WINDING)
        state_.fillMode = mode;
    return previous;
}

int DeviceContext::SetROP2(int mode)
{
    int previous = state_.rop2;
    if (mode >= R2_BLACK && mode <= R2_WHITE)
        state_.rop2 = mode;
    return previous;
}

double DeviceContext::SetMiterLimit(double limit)
{
    double previous = state_.miterLimit;
    // A limit below 1, or one that is not finite, is ignored.
    if (std::isfinite(limit) && limit >= 1)
        state_.miterLimit = limit;
    return previous;
}

ColorRef DeviceContext::Realize(ColorRef color) const
{
    if (!IsMonochrome())
        return color & 0xFFFFFF;
    // Example: (200,150,40) sums to 390 ≥ 384 and gives white; (128,128,127) sums to 383 and gives
    // black.
    return RedOf(color) + GreenOf(color) + BlueOf(color) >= 3 * 128 ? kWhite : kBlack;
}

// ---- lines and shapes ----

Path& DeviceContext::OpenPath()
{
    // Every change to the open path must go through OpenPath, so that a path a saved state shares
    // is copied instead of altered.
    if (!state_.path)
        state_.path = std::make_shared<Path>();
    // The path is shared with saved states only until it changes.
    if (state_.path.use_count() > 1)
        state_.path = std::make_shared<Path>(*state_.path);
    return *state_.path;
}

void DeviceContext::AddLineToPath(Path& path, PointD from, PointD to)
{
    // A figure starts at `from` only when none is open, so consecutive segments join into one
    // figure.
    if (!path.FigureOpen())
        path.StartFigure(from);
    path.LineTo(to);
}

Point DeviceContext::MoveTo(int32_t x, int32_t y)
{
    Point previous = state_.position;
    state_.position = {x, y};
    // Inside a path, MoveTo starts a new figure. Outside one, it only moves the position.
    if (state_.pathOpen)
        OpenPath().StartFigure(ToDevice(x, y));
    return previous;
}

bool DeviceContext::LineTo(int32_t x, int32_t y)
{
    Point from = state_.position;
    state_.position = {x, y};
    // The position moves in both modes. Outside a path the segment is stroked at once.
    PointD a = ToDevice(from.x, from.y), b = ToDevice(x, y);
    if (state_.pathOpen) {
        AddLineToPath(OpenPath(), a, b);
        return true;
    }
    Path line;
    line.StartFigure(a);
    line.LineTo(b);
    StrokeDevicePath(line);
    return true;
}

bool DeviceContext::PolylineTo(const Point* points, int count)
{
    if (!points || count <= 0)
        return false;
    Path local;
    // The reference binds to either the open path or a local one, so one loop serves both modes.
    Path& path = state_.pathOpen ? OpenPath() : local;
    PointD from = ToDevice(state_.position.x, state_.position.y);
    for (int i = 0; i < count; ++i) {
        PointD to = ToDevice(points[i].x, points[i].y);
        AddLineToPath(path, from, to);
        from = to;
    }
    state_.position = points[count - 1];
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

bool DeviceContext::Polyline(const Point* points, int count)
{
    if (!points || count < 2)
        return false;
    Path local;
    Path& path = state_.pathOpen ? OpenPath() : local;
    path.StartFigure(ToDevice(points[0].x, points[0].y));
    for (int i = 1; i < count; ++i)
        path.LineTo(ToDevice(points[i].x, points[i].y));
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

bool DeviceContext::PolyPolyline(const Point* points, const int* counts, int groups)
{
    if (!points || !counts || groups <= 0)
        return false;
    Path local;
    Path& path = state_.pathOpen ? OpenPath() : local;
    size_t at = 0;
    for (int g = 0; g < groups; ++g) {
        // A group of fewer than 2 points ends the call with false. Figures of earlier groups stay
        // in an open path, and nothing is stroked. The counts must not add up to more points than
        // `points` holds.
        if (counts[g] < 2)
            return false;
        path.StartFigure(ToDevice(points[at].x, points[at].y));
        for (int i = 1; i < counts[g]; ++i)
            path.LineTo(ToDevice(points[at + i].x, points[at + i].y));
        at += static_cast<size_t>(counts[g]);
    }
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

bool DeviceContext::PolyBezierTo(const Point* points, int count)
{
    // Each curve takes two control points and an end point and starts from the current position,
    // so 6 points give two curves.
    if (!points || count <= 0 || count % 3 != 0)
        return false;
    Path local;
    Path& path = state_.pathOpen ? OpenPath() : local;
    if (!path.FigureOpen())
        path.StartFigure(ToDevice(state_.position.x, state_.position.y));
    for (int i = 0; i < count; i += 3)
        path.CurveTo(ToDevice(points[i].x, points[i].y), ToDevice(points[i + 1].x, points[i + 1].y),
                     ToDevice(points[i + 2].x, points[i + 2].y));
    state_.position = points[count - 1];
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

bool DeviceContext::PolyBezier(const Point* points, int count)
{
    // The first point starts the figure and each curve adds three, so 4 points give one curve and
    // 7 give two.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return false;
    Path local;
    Path& path = state_.pathOpen ? OpenPath() : local;
    path.StartFigure(ToDevice(points[0].x, points[0].y));
    for (int i = 1; i < count; i += 3)
        path.CurveTo(ToDevice(points[i].x, points[i].y), ToDevice(points[i + 1].x, points[i + 1].y),
                     ToDevice(points[i + 2].x, points[i + 2].y));
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

bool DeviceContext::AngleArc(int32_t x, int32_t y, uint32_t radius, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return false;
    sweepDegrees = std::clamp(sweepDegrees, -kMaxSweepDegrees, kMaxSweepDegrees);
    const double cx = x, cy = y, r = radius;
    // Subtracting the sine makes positive angles turn counterclockwise on a y-down device.
    auto at = [&](double radians) { return PointD{cx + r * std::cos(radians), cy - r * std::sin(radians)}; };
    auto device = [&](PointD logical) {
        PointD d = LogicalToDevice(logical.x, logical.y);
        // Arc points are computed in logical units and rounded only after mapping, without
        // LPtoDP's clamp.
        return PointD{std::round(d.x), std::round(d.y)};
    };
    Path local;
    Path& path = state_.pathOpen ? OpenPath() : local;
    double a0 = startDegrees * std::numbers::pi / 180.0;
    double sweep = sweepDegrees * std::numbers::pi / 180.0;
    // A straight line always joins the current position to the start of the arc.
    AddLineToPath(path, ToDevice(state_.position.x, state_.position.y), device(at(a0)));
    // The sweep is cut into pieces of at most 90°. Example: 200° gives ceil(2.22) = 3 pieces of
    // 66.67°. The 1e-9 keeps an exact 90° at one piece despite rounding.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / pieces;
    // The control distance of a cubic that follows a circular arc, applied to tangents of length
    // r. For a 90° piece h ≈ 0.5523.
    double h = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        double s = a0 + i * step, e = s + step;
        PointD p0 = at(s), p3 = at(e);
        // d/da of (cx + r cos a, cy - r sin a)
        PointD t0{-r * std::sin(s), -r * std::cos(s)}, t3{-r * std::sin(e), -r * std::cos(e)};
        PointD p1{p0.x + h * t0.x, p0.y + h * t0.y}, p2{p3.x - h * t3.x, p3.y - h * t3.y};
        path.CurveTo(device(p1), device(p2), device(p3));
    }
    PointD end = at(a0 + sweep);
    // The new position is the arc's end in logical units, rounded.
    state_.position = {ClampToInt(std::round(end.x)), ClampToInt(std::round(end.y))};
    if (!state_.pathOpen)
        StrokeDevicePath(local);
    return true;
}

Rect DeviceContext::DeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    Point a = LPtoDP({left, top}), b = LPtoDP({right, bottom});
    // Sorting the mapped corners keeps left ≤ right and top ≤ bottom even when an extent is
    // negative.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect DeviceContext::DeviceBounds() const { return {0, 0, info_.width, info_.height}; }

bool DeviceContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Rect r = DeviceRect(left, top, right, bottom);
    if (state_.pathOpen) {
        // An empty rectangle is still added to an open path. Outside one it returns false.
        OpenPath().AddRectangle(r.left, r.top, r.Width(), r.Height());
        return true;
    }
    if (r.IsEmpty())
        return false;
    Path area;
    area.AddRectangle(r.left, r.top, r.Width(), r.Height());
    // The fill covers the whole rectangle, and the outline is drawn over it. Example: device 0..10
    // gets an outline from 0 to 9.
    FillDevicePath(area, state_.brush, ALTERNATE);
    // The outline runs along the outermost pixels, right and bottom edges excluded.
    Path outline;
    outline.AddRectangle(r.left, r.top, r.Width() - 1, r.Height() - 1);
    StrokeDevicePath(outline);
    return true;
}

bool DeviceContext::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Rect r = DeviceRect(left, top, right, bottom);
    if (state_.pathOpen) {
        OpenPath().AddEllipse(r.left, r.top, r.Width(), r.Height());
        return true;
    }
    if (r.IsEmpty())
        return false;
    Path area;
    area.AddEllipse(r.left, r.top, r.Width(), r.Height());
    FillDevicePath(area, state_.brush, ALTERNATE);
    Path outline;
    outline.AddEllipse(r.left, r.top, r.Width() - 1, r.Height() - 1);
    StrokeDevicePath(outline);
    return true;
}

bool DeviceContext::Polygon(const Point* points, int count)
{
    if (!points || count < 2)
        return false;
    Path shape;
    shape.StartFigure(ToDevice(points[0].x, points[0].y));
    for (int i = 1; i < count; ++i)
        shape.LineTo(ToDevice(points[i].x, points[i].y));
    // Closing the figure joins the last point back to the first.
    shape.CloseFigure();
    if (state_.pathOpen) {
        Path& path = OpenPath();
        // Polygon emits only move, line and close elements, so these three are all that needs
        // copying into the open path.
        for (const Path::Element& e : shape.Elements()) {
            if (e.kind == Path::Kind::Move)
                path.StartFigure(e.p[0]);
            else if (e.kind == Path::Kind::Line)
                path.LineTo(e.p[0]);
            else if (e.kind == Path::Kind::Close)
                path.CloseFigure();
        }
        return true;
    }
    FillDevicePath(shape, state_.brush, state_.fillMode);
    StrokeDevicePath(shape);
    return true;
}

int DeviceContext::FillRect(const Rect& rect, const BrushHandle& brush)
{
    // A null brush gives 0. An empty rectangle gives 1 with nothing drawn.
    if (!brush)
        return 0;
    Rect r = DeviceRect(rect.left, rect.top, rect.right, rect.bottom);
    if (r.IsEmpty())
        return 1;
    Path area;
    area.AddRectangle(r.left, r.top, r.Width(), r.Height());
    int rop = state_.rop2;
    state_.rop2 = R2_COPYPEN; // a pattern copy, whatever the pen's raster mode
    FillDevicePath(area, brush, ALTERNATE);
    // The raster mode is put back so the forced copy does not reach later drawing.
    state_.rop2 = rop;
    return 1;
}

// ---- paths ----

bool DeviceContext::BeginPath()
{
    // Beginning a path throws away any earlier path, open or closed.
    state_.path = std::make_shared<Path>();
    state_.pathOpen = true;
    return true;
}

bool DeviceContext::EndPath()
{
    if (!state_.pathOpen)
        return false;
    // Ending keeps the path for StrokePath, FillPath, StrokeAndFillPath or SelectClipPath.
    state_.pathOpen = false;
    return true;
}

bool DeviceContext::AbortPath()
{
    state_.pathOpen = false;
    state_.path.reset();
    return true;
}

bool DeviceContext::CloseFigure()
{
    if (!state_.pathOpen)
        return false;
    OpenPath().CloseFigure();
    return true;
}

bool DeviceContext::StrokePath()
{
    if (state_.pathOpen || !state_.path)
        return false;
    // Moving the path out of state_ uses it up, so a second StrokePath returns false. A saved
    // state holding the same pointer keeps it.
    auto path = std::move(state_.path);
    StrokeDevicePath(*path);
    return true;
}

bool DeviceContext::FillPath()
{
    if (state_.pathOpen || !state_.path)
        return false;
    auto path = std::move(state_.path);
    FillDevicePath(*path, state_.brush, state_.fillMode);
    return true;
}

bool DeviceContext::StrokeAndFillPath()
{
    if (state_.pathOpen || !state_.path)
        return false;
    auto path = std::move(state_.path);
    // Filling first leaves the outline on top.
    FillDevicePath(*path, state_.brush, state_.fillMode);
    StrokeDevicePath(*path);
    return true;
}

bool DeviceContext::SelectClipPath(int mode)
{
    std::unique_ptr<GdiRegion> region = PathToRegion();
    if (!region)
        return false;
    return ExtSelectClipRgn(region.get(), mode) != RGN_ERROR;
}

// ---- clipping ----

int DeviceContext::SetClip(std::shared_ptr<const GdiRegion> region)
{
    state_.clip = std::move(region);
    // No clip is reported as SIMPLEREGION, the whole device.
    return state_.clip ? state_.clip->Kind() : SIMPLEREGION;
}

int DeviceContext::SelectClipRgn(const GdiRegion* region)
{
    return ExtSelectClipRgn(region, RGN_COPY);
}

int DeviceContext::ExtSelectClipRgn(const GdiRegion* region, int mode)
{
    if (!region) {
        // A null region is valid only with RGN_COPY, which removes the clip.
        if (mode != RGN_COPY)
            return RGN_ERROR;
        return SetClip(nullptr);
    }
    if (mode == RGN_COPY)
        return SetClip(std::make_shared<GdiRegion>(*region));
    // With no clip, the combination starts from the whole device rectangle.
    GdiRegion current = state_.clip ? *state_.clip : GdiRegion(DeviceBounds());
    auto result = std::make_shared<GdiRegion>(current);
    if (result->Combine(current, region, mode) == RGN_ERROR)
        return RGN_ERROR;
    return SetClip(std::move(result));
}

int DeviceContext::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The clip is kept in device units, so a rectangle given in logical units is mapped first.
    GdiRegion box(DeviceRect(left, top, right, bottom));
    return ExtSelectClipRgn(&box, RGN_AND);
}

int DeviceContext::ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    GdiRegion box(DeviceRect(left, top, right, bottom));
    return ExtSelectClipRgn(&box, RGN_DIFF);
}

int DeviceContext::GetClipBox(Rect* box) const
{
    Rect device = DeviceBounds();
    int kind = SIMPLEREGION;
    if (state_.clip) {
        GdiRegion visible(device);
        // The clip is cut to the device bounds, and the box is then mapped back to logical units.
        visible.Combine(visible, state_.clip.get(), RGN_AND);
        device = visible.Bounds();
        kind = visible.Kind();
    }
    if (box) {
        Point a = DPtoLP({device.left, device.top}), b = DPtoLP({device.right, device.bottom});
        *box = {a.x, a.y, b.x, b.y};
    }
    return kind;
}

void DeviceContext::ResetWork()
{
    workLeft_ = kMaxPageWork;
    exhausted_ = false;
}

bool DeviceContext::Charge(double pieces)
{
    // The cost is the pieces plus one per clip rectangle. Example: 12 pieces under a 3-rectangle
    // clip cost 15. The !(total <= workLeft_) test also fails on NaN. Once exhausted, every charge
    // fails until ResetWork.
    double total = pieces + (state_.clip ? static_cast<double>(state_.clip->Rectangles().size()) : 0);
    if (exhausted_ || !(total <= workLeft_)) {
        workLeft_ = 0;
        exhausted_ = true;
        return false;
    }
    workLeft_ -= total;
    return true;
}

void DeviceContext::ApplyClip(cairo_t* cr) const
{
    // The cairo clip is rebuilt from the region's rectangles each time. With no region, cairo is
    // left unclipped.
    cairo_reset_clip(cr);
    if (!state_.clip)
        return;
    cairo_new_path(cr);
    for (const Rect& r : state_.clip->Rectangles())
        cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr);
}

bool DeviceContext::FillRgn(const GdiRegion& region, const BrushHandle& brush)
{
    if (!brush)
        return false;
    Path area;
    for (const Rect& r : region.Rectangles()) {
        // Region rectangles are taken as logical, mapped one by one, and dropped when empty.
        // WINDING keeps overlapping rectangles from cancelling out.
        Rect d = DeviceRect(r.left, r.top, r.right, r.bottom);
        if (!d.IsEmpty())
            area.AddRectangle(d.left, d.top, d.Width(), d.Height());
    }
    if (!area.Empty())
        FillDevicePath(area, brush, WINDING);
    return true;
}

bool DeviceContext::PaintRgn(const GdiRegion& region) { return FillRgn(region, state_.brush); }

// ---- drawing in device units ----

void DeviceContext::SetStroke(cairo_t* cr, const GdiPen& pen, bool* offset) const
{
    double width = 1;
    if (pen.IsGeometric())
        width = std::max(1.0, std::round(pen.width * std::fabs(DeviceScaleX())));
    if (!std::isfinite(width) || width > kDeviceLimit)
        width = 1;
    cairo_set_line_width(cr, width);
    *offset = static_cast<long long>(width) % 2 == 1;
    if (pen.IsGeometric()) {
        switch (pen.EndCap()) {
        case PS_ENDCAP_FLAT:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            break;
        case PS_ENDCAP_SQUARE:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            break;
        default:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            break;
        }
        switch (pen.Join()) {
        case PS_JOIN_MITER:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(cr, state_.miterLimit);
            break;
        case PS_JOIN_BEVEL:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
            break;
        default:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            break;
        }
    } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    }
    // Cosmetic pens dash 18 on and 6 off, or dot 3 and 3. Geometric pens of width w dash 6w and
    // 2w, or dot w and w.
    double unit = pen.IsGeometric() ? width : 1.0;
    if (pen.LineStyle() == PS_DASH) {
        double dashes[2] = {18 * unit / (pen.IsGeometric() ? 3 : 1), 6 * unit / (pen.IsGeometric() ? 3 : 1)};
        cairo_set_dash(cr, dashes, 2, 0);
    } else if (pen.LineStyle() == PS_DOT) {
        double dots[2] = {unit * 3 / (pen.IsGeometric() ? 3 : 1), unit * 3 / (pen.IsGeometric() ? 3 : 1)};
        cairo_set_dash(cr, dots, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

namespace {

bool PathUsable(const Path& path)
{
    PointD low, high;
    return path.Bounds(&low, &high) && Usable(low) && Usable(high);
}

} // namespace

void DeviceContext::StrokeDevicePath(const Path& path)
{
    const GdiPen& pen = *state_.pen;
    // A PS_NULL pen, a path outside the usable range or a spent budget draws nothing, with no
    // error.
    if (pen.LineStyle() == PS_NULL || !PathUsable(path)
        || !Charge(path.EstimatedPieces(Matrix::Scaling(deviceToSurface_, deviceToSurface_))))
        return;
    Render(pen.color, [&](cairo_t* cr) {
        bool offset = false;
        SetStroke(cr, pen, &offset);
        if (offset)
            cairo_translate(cr, 0.5, 0.5);
        EmitPath(cr, path);
        cairo_stroke(cr);
    });
}

void DeviceContext::FillDevicePath(const Path& path, const BrushHandle& brush, int fillMode)
{
    // A null or hollow brush fills nothing.
    if (!brush || brush->hollow || !PathUsable(path)
        || !Charge(path.EstimatedPieces(Matrix::Scaling(deviceToSurface_, deviceToSurface_))))
        return;
    Render(brush->color, [&](cairo_t* cr) {
        EmitPath(cr, path);
        // WINDING maps to cairo's winding rule, and every other mode to even-odd.
        cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
}

// ---- saving ----

int DeviceContext::SaveDC()
{
    // The whole state is copied, handles and path shared by pointer. The new depth is returned, 1
    // for the first save.
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int level)
{
    int count = static_cast<int>(saved_.size());
    // A positive level is an absolute depth, a negative one counts back from the top. Example:
    // with 3 saved, -1 gives index 2, the latest save, and 2 gives index 1, dropping it and every
    // later save.
    int index = level > 0 ? level - 1 : count + level;
    if (level == 0 || index < 0 || index >= count)
        return false;
    BitmapHandle bitmapBefore = state_.bitmap;
    state_ = saved_[static_cast<size_t>(index)];
    saved_.resize(static_cast<size_t>(index));
    // cairo is retargeted only when a memory context gets back a different bitmap.
    if (memory_ && state_.bitmap && state_.bitmap != bitmapBefore) {
        info_.width = info_.physicalWidth = state_.bitmap->Width();
        info_.height = info_.physicalHeight = state_.bitmap->Height();
        Retarget(state_.bitmap->Native());
    }
    return true;
}

void DeviceContext::EndPage()
{
    // Only vector surfaces emit a page.
    if (vector_)
        cairo_show_page(cr_);
}

} // namespace platform::gfx
