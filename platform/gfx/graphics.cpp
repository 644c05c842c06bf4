/*
 * Draws fills, strokes and glyph runs through a cairo context, after checking each request against
 * the device size, a per-page work allowance and the clip. Each drawing method takes the current
 * world-then-page matrix and passes it to Prepare, which turns the path's bounds into a padded
 * device box or rejects the drawing. Charge then takes the drawing's estimated cost, and a drawing
 * callback goes to Paint. Paint applies the clip: plain intersections become cairo clips, while
 * any excluding or widened step turns the whole clip into a cached alpha mask that ClipMask builds
 * from the stored steps. Clip and page transform changes drop that mask, and CheckContext replaces
 * a failed context after each operation.
 */
#include "platform/gfx/graphics.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace platform::gfx {

namespace {

// Device coordinates beyond this are damaged input, not drawing: cairo's
// fixed-point paths cannot hold them.
constexpr double kDeviceLimit = 4e6;
// Dash periods shorter than this many device pixels draw solid; they would
// look solid anyway and cost a dash per pixel fraction.
constexpr double kShortestDashPeriod = 0.05;
// UsableFont refuses em sizes at or above this, so neither measuring nor drawing builds a scaled
// font for them.
constexpr double kLargestEm = 1e7;


// Cairo's init takes xx, yx, xy, yy, x0, y0 in that order, and the fields are passed to match.
cairo_matrix_t ToCairo(const Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    return c;
}

// The geometric mean of the two scale factors turns page lengths into device pixels: a scale of 2
// along x and 8 along y gives sqrt(16) = 4.
double DeviceScale(const Matrix& m) { return std::sqrt(std::fabs(m.Determinant())); }

// The options are created once on first use and never destroyed, so measuring and rendering always
// use the same ones.
cairo_font_options_t* TextOptions()
{
    // Unhinted advances keep text the same length at every zoom.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

// A font is drawn only when it has a face with a native cairo face and an em size that is finite,
// positive and below kLargestEm.
bool UsableFont(const Font& font)
{
    return font.face && font.face->Native() && std::isfinite(font.emSize) && font.emSize > 0
        && font.emSize < kLargestEm;
}

// Advances of the glyphs in page units; false when the font cannot be scaled.
bool Advances(const Font& font, const uint32_t* glyphs, size_t count, std::vector<double>* out)
{
    if (!UsableFont(font))
        return false;
    cairo_matrix_t fontMatrix, identity;
    // The font matrix is the em size and the device matrix is the identity, so extents come out in
    // the same page units as the em size.
    cairo_matrix_init_scale(&fontMatrix, font.emSize, font.emSize);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(font.face->Native(), &fontMatrix, &identity, TextOptions());
    // Status is checked before the loop and again after it, because a scaled font can also fail
    // while extents are taken; either failure makes the call return false.
    bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
    out->clear();
    for (size_t i = 0; ok && i < count; ++i) {
        cairo_glyph_t g{glyphs[i], 0, 0};
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(scaled, &g, 1, &ext);
        // A non-finite advance counts as zero, so one bad glyph cannot push the rest of the run to
        // infinity.
        out->push_back(std::isfinite(ext.x_advance) ? ext.x_advance : 0);
    }
    ok = ok && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
    cairo_scaled_font_destroy(scaled);
    return ok;
}

// An upper bound of the path's length on the device: its points joined in
// order, control points included.
double DeviceLengthBound(const Path& path, const Matrix& m)
{
    double length = 0;
    bool started = false;
    PointD last{};
    for (const Path::Element& element : path.Elements()) {
        // Curves contribute all three of their points and a close contributes none, so the segment
        // back to a figure's start is not counted.
        int count = element.kind == Path::Kind::Curve ? 3 : element.kind == Path::Kind::Close ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            PointD d = m.Apply(element.p[i]);
            // A move starts a new chain without adding the jump from the previous point.
            if (started && element.kind != Path::Kind::Move)
                length += std::hypot(d.x - last.x, d.y - last.y);
            last = d;
            started = true;
        }
    }
    return length;
}

// Compares the number of dashes the stroke could need with kMaxStrokeDashes. With pattern {3, 1},
// width 0.5 and device scale 2 the period is 4 px, so a path bounded by 50000 px needs about 12500
// dashes and is drawn solid. A zero, negative or NaN period also counts as too many.
bool TooManyDashes(const Path& path, const Matrix& m, const Pen& pen)
{
    double period = 0;
    for (double d : pen.dashPattern)
        period += d;
    period *= (pen.width > 0 && std::isfinite(pen.width) ? pen.width : 1.0) * DeviceScale(m);
    double length = DeviceLengthBound(path, m);
    return !(period > 0) || !std::isfinite(length) || length / period > kMaxStrokeDashes;
}

} // namespace

Graphics::Graphics(Surface& target) : target_(target) { cr_ = cairo_create(target.Native()); }

Graphics::~Graphics()
{
    // The mask pattern is released before the context it was made in.
    ForgetMask();
    cairo_destroy(cr_);
}

void Graphics::SetPageTransform(const Matrix& pageToDevice)
{
    page_ = pageToDevice;
    // Dropping the cached mask makes the next masked drawing build it again.
    ForgetMask();
}

void Graphics::SetWorldTransform(const Matrix& world) { world_ = world; }

void Graphics::PrependWorld(const Matrix& op) { world_.Prepend(op); }

PointD Graphics::WorldToDevice(PointD p) const { return Current().Apply(p); }

PointD Graphics::DeviceToWorld(PointD p) const
{
    Matrix inverse;
    // A matrix that cannot be inverted leaves the point unchanged.
    return Current().Invert(&inverse) ? inverse.Apply(p) : p;
}

void Graphics::CheckContext()
{
    // The replacement context starts in cairo's default state, which matters little because each
    // drawing sets its own matrix, source and pen.
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS)
        return;
    // A failed context stays failed; start a fresh one on the same surface.
    cairo_destroy(cr_);
    cr_ = cairo_create(target_.Native());
    // The count lets tests see that a recovery happened.
    ++recoveries_;
}

void Graphics::EmitPath(cairo_t* cr, const Path& path)
{
    gfx::EmitPath(cr, path);
}

void Graphics::SetColor(cairo_t* cr, Argb color)
{
    // Unpacks 0xAARRGGBB into cairo's 0..1 channels: 0x80FF0000 becomes red 1, green 0, blue 0 and
    // alpha 128/255 ≈ 0.5.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          (color >> 24) / 255.0);
}

// The pen in the context's current user space; a pen of width 0 is drawn one
// device pixel wide (the caller has switched to device space for it).
void Graphics::SetPen(cairo_t* cr, const Pen& pen, double dashUnit)
{
    // Zero, negative, infinite and NaN widths all take the width-1 path.
    double unit = pen.width > 0 && std::isfinite(pen.width) ? pen.width : 1.0;
    cairo_set_line_width(cr, unit);
    switch (pen.join) {
    case LineJoin::Round:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    case LineJoin::Bevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // Miter and MiterClipped both get a miter join. The limit is set only here and falls back
        // to 10 when it is not finite or is below 1.
        cairo_set_miter_limit(cr, std::isfinite(pen.miterLimit) && pen.miterLimit >= 1 ? pen.miterLimit : 10.0);
        break;
    }
    bool dashed = false;
    // Patterns longer than 64 entries draw solid, which keeps them within the fixed lengths array
    // below.
    if (!pen.dashPattern.empty() && pen.dashPattern.size() <= 64) {
        double sum = 0;
        bool valid = true;
        for (double d : pen.dashPattern) {
            valid = valid && std::isfinite(d) && d >= 0;
            sum += d;
        }
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // This is the device scale of the context's current matrix, so the period test is in
        // device pixels whichever space the caller chose.
        double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
        // For example, pattern {3, 1} with dash unit 0.5 and scale 2 gives a 4-pixel period and
        // dash lengths {1.5, 0.5}. A shorter period than kShortestDashPeriod, an all-zero pattern,
        // or a negative or non-finite entry draws solid.
        if (valid && std::isfinite(sum) && std::isfinite(dashUnit) && sum * dashUnit * scale >= kShortestDashPeriod) {
            double lengths[64];
            for (size_t i = 0; i < pen.dashPattern.size(); ++i)
                lengths[i] = pen.dashPattern[i] * dashUnit;
            cairo_set_dash(cr, lengths, static_cast<int>(pen.dashPattern.size()), 0);
            dashed = true;
        }
    }
    if (!dashed)
        cairo_set_dash(cr, nullptr, 0, 0);
    // Dashed strokes always get butt caps; Square and Triangle caps both become square.
    if (dashed || pen.cap == LineCap::Flat)
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    else if (pen.cap == LineCap::Round)
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    else
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
}

// Turns the path's bounding box into a device box grown by the margin plus one pixel. It returns
// false for an unusable transform, an empty path, or a corner that is not finite or lies beyond
// kDeviceLimit. Bounds (0,0)-(10,5) under a scale of 2 with margin 3 give the box (-4,-4)-(24,14).
// Without a path the box is only grown, so it must already hold a value.
bool Graphics::Prepare(const Matrix& transform, DeviceBox* box, const Path* path, double margin)
{
    if (!transform.IsUsable())
        return false;
    if (path) {
        PointD low, high;
        if (!path->Bounds(&low, &high))
            return false;
        bool first = true;
        // All four corners are transformed because a rotation or shear can make any of them the
        // extreme one.
        for (PointD corner : {low, high, PointD{low.x, high.y}, PointD{high.x, low.y}}) {
            PointD d = transform.Apply(corner);
            if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::fabs(d.x) > kDeviceLimit
                || std::fabs(d.y) > kDeviceLimit)
                return false;
            if (first) {
                *box = {d.x, d.y, d.x, d.y};
                first = false;
            }
            box->x0 = std::min(box->x0, d.x);
            box->y0 = std::min(box->y0, d.y);
            box->x1 = std::max(box->x1, d.x);
            box->y1 = std::max(box->y1, d.y);
        }
    }
    // A non-finite margin becomes kDeviceLimit and a larger one is capped there, which keeps the
    // box finite.
    margin = std::isfinite(margin) ? std::min(margin, kDeviceLimit) : kDeviceLimit;
    box->x0 -= margin + 1;
    box->y0 -= margin + 1;
    box->x1 += margin + 1;
    box->y1 += margin + 1;
    return true;
}

template <class Draw> void Graphics::Paint(const DeviceBox& box, Draw&& draw)
{
    // Save and restore keep the clip, matrix and operator set here from reaching the next drawing.
    cairo_save(cr_);
    // Without an excluding or widened step, the whole clip is a chain of cairo clips.
    if (!clip_.empty() && !clipNeedsMask_)
        ApplyIntersectionClip();
    if (clipNeedsMask_) {
        cairo_pattern_t* mask = ClipMask();
        cairo_identity_matrix(cr_);
        // The box is rounded outward to whole pixels and kept within one pixel beyond the surface,
        // the same limits ClipMask uses.
        double x0 = std::floor(std::max(box.x0, -1.0)), y0 = std::floor(std::max(box.y0, -1.0));
        double x1 = std::ceil(std::min(box.x1, target_.Width() + 1)), y1 = std::ceil(std::min(box.y1, target_.Height() + 1));
        // When the mask could not be made or the box misses the surface, nothing is drawn.
        if (mask && x1 > x0 && y1 > y0) {
            cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
            cairo_clip(cr_);
            // The drawing is rendered into a group and then painted through the mask, so its
            // coverage is multiplied by the clip's alpha.
            cairo_push_group(cr_);
            draw(cr_);
            // This returns to device space, so the mask, built in device pixels, is applied
            // without the drawing's matrix.
            cairo_identity_matrix(cr_);
            cairo_pop_group_to_source(cr_);
            cairo_mask(cr_, mask);
        }
    } else {
        draw(cr_);
    }
    cairo_restore(cr_);
    CheckContext();
}

void Graphics::ResetWork()
{
    workLeft_ = kMaxPageWork;
    // Clearing the flag here is the only way back: once set, it stays set for the rest of the
    // page.
    exhausted_ = false;
}

bool Graphics::Charge(double pieces)
{
    // Every drawing pays its own pieces plus clipWork_, because Paint applies the whole clip again
    // each time. For example, with 500 left, a 100-piece fill under a 50-piece clip leaves 350.
    double total = pieces + clipWork_;
    // Written as !(total <= workLeft_) so that a NaN cost also counts as running out; after that,
    // every charge fails until ResetWork.
    if (exhausted_ || !(total <= workLeft_)) {
        workLeft_ = 0;
        exhausted_ = true;
        return false;
    }
    workLeft_ -= total;
    return true;
}

void Graphics::Clear(Argb color)
{
    cairo_save(cr_);
    // The clip is reset and SOURCE replaces pixels instead of blending, so the whole surface takes
    // the colour, alpha included.
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    SetColor(cr_, color);
    cairo_paint(cr_);
    cairo_restore(cr_);
    CheckContext();
}

void Graphics::FillPath(const Path& path, Argb color)
{
    Matrix m = Current();
    DeviceBox box;
    // Paths that fail Prepare or the work charge are skipped without drawing.
    if (!Prepare(m, &box, &path, 0) || !Charge(path.EstimatedPieces(m)))
        return;
    cairo_matrix_t cm = ToCairo(m);
    Paint(box, [&](cairo_t* cr) {
        // The matrix is set inside the callback, after Paint's clip steps have changed it, so the
        // path is emitted in page units.
        cairo_set_matrix(cr, &cm);
        EmitPath(cr, path);
        SetColor(cr, color);
        cairo_fill(cr);
    });
}

void Graphics::DrawPath(const Path& path, const Pen& pen)
{
    Matrix m = Current();
    DeviceBox box;
    // This is how far the stroke can reach past the path in device pixels: width 1 at scale 2 with
    // miter limit 10 reaches 20 px, and a width-0 pen counts as 1 px.
    double reach = (pen.width > 0 && std::isfinite(pen.width) ? pen.width * DeviceScale(m) : 1.0)
        * std::max(pen.miterLimit, 2.0);
    if (!Prepare(m, &box, &path, reach))
        return;
    // The path is drawn again with a solid copy of the pen; that call cannot come back here
    // because its pattern is empty.
    if (!pen.dashPattern.empty() && TooManyDashes(path, m, pen)) {
        Pen solid = pen;
        solid.dashPattern.clear();
        DrawPath(path, solid);
        return;
    }
    if (!Charge(path.EstimatedPieces(m)))
        return;
    cairo_matrix_t cm = ToCairo(m);
    Paint(box, [&](cairo_t* cr) {
        cairo_set_matrix(cr, &cm);
        EmitPath(cr, path);
        double dashUnit = pen.width;
        // For a width-0 pen, the path was emitted before this switch and is already in device
        // coordinates. The stroke is then one device pixel wide, and the dash unit becomes the
        // device scale, so the pattern reads in page units.
        if (!(pen.width > 0 && std::isfinite(pen.width))) {
            cairo_identity_matrix(cr);
            dashUnit = DeviceScale(m);
        }
        SetColor(cr, pen.color);
        SetPen(cr, pen, dashUnit);
        cairo_stroke(cr);
    });
}

void Graphics::DrawLine(PointD from, PointD to, const Pen& pen)
{
    Path path;
    path.AddLine(from, to);
    DrawPath(path, pen);
}

void Graphics::FillPolygon(const PointD* points, int count, Argb color, FillMode mode)
{
    // Fewer than three points enclose no area and draw nothing.
    if (count < 3)
        return;
    Path path;
    path.fillMode = mode;
    path.AddPolygon(points, count);
    FillPath(path, color);
}

void Graphics::ForgetMask()
{
    if (mask_) {
        cairo_pattern_destroy(mask_);
        mask_ = nullptr;
    }
}

void Graphics::ResetClip()
{
    clip_.clear();
    clipWork_ = 0;
    clipNeedsMask_ = false;
    ForgetMask();
}

bool Graphics::RoomForClipStep(const Path& path)
{
    // Counts the new path's elements together with those of every kept step.
    size_t elements = path.Elements().size();
    for (const ClipStep& step : clip_)
        elements += step.path.Elements().size();
    if (clip_.size() < kMaxClipSteps && elements <= kMaxClipElements)
        return true;
    // Nothing stays visible: an intersection with an empty path.
    clip_.clear();
    clipWork_ = 0;
    clip_.push_back({ClipStep::Intersect, Path(), Matrix(), {}, {0, 0, 0, 0}});
    // With no mask, Paint applies the empty path as a plain cairo clip, so nothing can draw until
    // ResetClip.
    clipNeedsMask_ = false;
    ForgetMask();
    return false;
}

void Graphics::IntersectClip(const Path& path)
{
    Matrix m = Current();
    DeviceBox box{0, 0, 0, 0};
    // An unusable transform leaves the clip unchanged.
    if (!m.IsUsable() || !RoomForClipStep(path))
        return;
    if (!Prepare(m, &box, &path, 0))
        box = {0, 0, 0, 0}; // nothing drawable is inside
    // The step keeps the matrix current now, so later transform changes do not move it.
    clip_.push_back({ClipStep::Intersect, path, m, {}, box});
    // This cost is charged again with every drawing from now on.
    clipWork_ += path.EstimatedPieces(m);
    ForgetMask();
}

void Graphics::ExcludeClip(const Path& path)
{
    Matrix m = Current();
    if (!m.IsUsable() || !RoomForClipStep(path))
        return;
    // A cairo clip can only narrow to the inside of a path, so an exclusion switches the clip to
    // the mask. Its box stays empty because ClipMask skips exclusions when bounding the visible
    // area.
    clip_.push_back({ClipStep::Exclude, path, m, {}, {}});
    clipWork_ += path.EstimatedPieces(m);
    clipNeedsMask_ = true;
    ForgetMask();
}

void Graphics::IntersectClipWidened(const Path& path, const Pen& pen)
{
    Matrix m = Current();
    if (!m.IsUsable() || !RoomForClipStep(path))
        return;
    Pen solid = pen;
    // The widened area is always taken from a solid stroke.
    solid.dashPattern.clear();
    DeviceBox box{0, 0, 0, 0};
    double reach = (pen.width > 0 && std::isfinite(pen.width) ? pen.width * DeviceScale(m) : 1.0)
        * std::max(pen.miterLimit, 2.0);
    if (!Prepare(m, &box, &path, reach))
        box = {0, 0, 0, 0};
    clip_.push_back({ClipStep::IntersectWidened, path, m, solid, box});
    clipWork_ += path.EstimatedPieces(m);
    clipNeedsMask_ = true;
    ForgetMask();
}

void Graphics::ApplyIntersectionClip()
{
    // Reached only while every step is a plain intersection. Each path is emitted under its own
    // stored matrix and clipped, and the context is left in device space.
    for (const ClipStep& step : clip_) {
        cairo_matrix_t cm = ToCairo(step.transform);
        cairo_set_matrix(cr_, &cm);
        EmitPath(cr_, step.path);
        cairo_clip(cr_);
    }
    cairo_identity_matrix(cr_);
}

// Builds, once per clip, an alpha-only pattern in device pixels that is opaque where drawing may
// show. Later calls return the cached pattern.
cairo_pattern_t* Graphics::ClipMask()
{
    if (mask_)
        return mask_;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    // Only what every intersecting step leaves can be visible: the mask need
    // not cover more of the surface than that.
    DeviceBox visible{-1, -1, target_.Width() + 1, target_.Height() + 1};
    for (const ClipStep& step : clip_) {
        if (step.kind == ClipStep::Exclude)
            continue;
        visible.x0 = std::max(visible.x0, step.box.x0);
        visible.y0 = std::max(visible.y0, step.box.y0);
        visible.x1 = std::min(visible.x1, step.box.x1);
        visible.y1 = std::min(visible.y1, step.box.y1);
    }
    double x0 = std::floor(visible.x0), y0 = std::floor(visible.y0);
    double width = std::max(0.0, std::ceil(visible.x1) - x0), height = std::max(0.0, std::ceil(visible.y1) - y0);
    cairo_rectangle(cr_, x0, y0, std::max(width, 1.0), std::max(height, 1.0));
    cairo_clip(cr_);
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    // An empty visible area gives a mask that hides everything.
    if (width <= 0 || height <= 0) {
        // Nothing can be seen: an empty mask.
        mask_ = cairo_pop_group(cr_);
        cairo_restore(cr_);
        CheckContext();
        return mask_;
    }
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    // The mask starts fully opaque, and each step then removes what it hides.
    cairo_paint(cr_);
    for (const ClipStep& step : clip_) {
        cairo_matrix_t cm = ToCairo(step.transform);
        cairo_set_matrix(cr_, &cm);
        EmitPath(cr_, step.path);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        switch (step.kind) {
        case ClipStep::Intersect:
            // DEST_IN with an opaque source keeps coverage only inside the path. It is unbounded
            // in cairo, so everything outside the path, within the rectangle clip, is cleared.
            cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
            cairo_fill(cr_);
            break;
        case ClipStep::Exclude:
            // CLEAR removes coverage inside the excluded path.
            cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
            cairo_fill(cr_);
            break;
        case ClipStep::IntersectWidened:
            // A width-0 pen strokes one device pixel wide, so the path already emitted is stroked
            // in device space.
            if (!(step.pen.width > 0 && std::isfinite(step.pen.width)))
                cairo_identity_matrix(cr_);
            SetPen(cr_, step.pen, 1.0);
            cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
            cairo_stroke(cr_);
            break;
        }
    }
    cairo_identity_matrix(cr_);
    mask_ = cairo_pop_group(cr_);
    cairo_restore(cr_);
    // A failed pattern is not kept, so Paint draws nothing until the mask is built again.
    if (cairo_pattern_status(mask_) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(mask_);
        mask_ = nullptr;
    }
    CheckContext();
    return mask_;
}

double Graphics::MeasureGlyphs(const Font& font, const uint32_t* glyphs, size_t count)
{
    std::vector<double> advances;
    // An unusable font or a failed scaled font measures as 0.
    if (!Advances(font, glyphs, count, &advances))
        return 0;
    double total = 0;
    for (double a : advances)
        total += a;
    return total;
}

double Graphics::DrawGlyphs(const Font& font, const uint32_t* glyphs, size_t count, PointD origin, Argb color)
{
    std::vector<double> advances;
    if (count == 0 || !Advances(font, glyphs, count, &advances))
        return 0;
    // Each glyph sits at the sum of the advances before it, the same values MeasureGlyphs adds up.
    std::vector<cairo_glyph_t> run(count);
    double x = origin.x;
    for (size_t i = 0; i < count; ++i) {
        run[i] = {glyphs[i], x, origin.y};
        x += advances[i];
    }
    double advance = x - origin.x;
    Matrix m = Current();
    Path extent;
    double em = font.emSize;
    // Only Prepare uses this box around the run, which reaches one em left and right of it and two
    // ems above and below the baseline. With em 10, origin (100, 200) and advance 50 it is x 90, y
    // 180, width 70, height 40.
    extent.AddRectangle(std::min(origin.x, x) - em, origin.y - 2 * em, std::fabs(advance) + 2 * em, 4 * em);
    DeviceBox box;
    // Glyph cost depends on the em size in device pixels. A skipped run still returns its advance,
    // so the caller's layout is unchanged.
    if (!Prepare(m, &box, &extent, 0) || !Charge(static_cast<double>(count) * GlyphPieces(em * DeviceScale(m))))
        return advance;
    cairo_matrix_t cm = ToCairo(m);
    Paint(box, [&](cairo_t* cr) {
        cairo_set_matrix(cr, &cm);
        cairo_set_font_face(cr, font.face->Native());
        cairo_set_font_size(cr, em);
        cairo_set_font_options(cr, TextOptions());
        SetColor(cr, color);
        ShowGlyphRun(cr, *font.face, run.data(), static_cast<int>(run.size()));
    });
    return advance;
}

void Graphics::ShowPage()
{
    cairo_show_page(cr_);
    // Ending a page can fail the context like any drawing, so it is checked the same way.
    CheckContext();
}

} // namespace platform::gfx
