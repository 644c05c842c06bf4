#include "platform/gfx/dc_objects.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

namespace {

// Create refuses bitmaps past either limit; 20000 × 20000 is 400 million pixels, over the 200
// million cap, so only one side can reach the maximum at a time.
constexpr int kMaxBitmapSide = 20000;
constexpr long long kMaxBitmapPixels = 200'000'000;

// Family kinds of a font description's pitch-and-family byte.
constexpr uint8_t kFamilyMask = 0xF0;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;

// True only when text is strictly longer than the suffix, so a name that is just " Bold" is never
// cut down to an empty family.
bool EndsWith(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

// Well-known faces of other systems: a free face with the same metrics
// when installed, else the kind of face that stands in.
struct StandIn {
    const char* face;
    const char* sameMetrics;
    const char* generic;
};
constexpr StandIn kStandIns[] = {{"Times New Roman", "Liberation Serif", "serif"},
                                 {"Times", "Liberation Serif", "serif"},
                                 {"Arial", "Liberation Sans", "sans-serif"},
                                 {"Helvetica", "Liberation Sans", "sans-serif"},
                                 {"MS Sans Serif", "Liberation Sans", "sans-serif"},
                                 {"Courier New", "Liberation Mono", "monospace"},
                                 {"Courier", "Liberation Mono", "monospace"}};

const StandIn* FindStandIn(const std::string& face)
{
    for (const StandIn& standIn : kStandIns)
        if (face == standIn.face)
            return &standIn;
    return nullptr;
}

const char* GenericFor(const std::string& face, uint8_t pitchAndFamily)
{
    if (const StandIn* standIn = FindStandIn(face))
        return standIn->generic;
    switch (pitchAndFamily & kFamilyMask) {
    case kFamilySwiss:
        return "sans-serif";
    case kFamilyModern:
        return "monospace";
    case kFamilyRoman:
    default:
        return "serif";
    }
}

// Weights of 600 and up count as bold. Trace for "Arial Bold" at weight 400: the exact lookup
// fails; the " Bold" suffix is stripped, leaving "Arial" with the bold style; if that is not
// found, Liberation Sans bold is tried; failing that, the generic sans-serif face is looked up and
// then its own family in bold.
FontFaceRef Resolve(const LogFont& d)
{
    int style = (d.weight >= 600 ? kFontBold : 0) | (d.italic ? kFontItalic : 0);
    std::string family = d.faceName;
    if (FontFaceRef face = FindFontFamily(family, style))
        return face;
    // A full face name ("Arial Bold") names a family and a style.
    struct Suffix {
        const char* text;
        int style;
    };
    // Longer suffixes come first: otherwise "X Bold Italic" would match " Italic" and leave "X
    // Bold" as the family.
    static constexpr Suffix kSuffixes[] = {{" Bold Italic", kFontBoldItalic}, {" Italic", kFontItalic},
                                           {" Bold", kFontBold}};
    for (const Suffix& suffix : kSuffixes) {
        if (EndsWith(family, suffix.text)) {
            family.resize(family.size() - std::strlen(suffix.text));
            style |= suffix.style;
            if (FontFaceRef face = FindFontFamily(family, style))
                return face;
            break;
        }
    }
    if (const StandIn* standIn = FindStandIn(family))
        if (FontFaceRef face = FindFontFamily(standIn->sameMetrics, style))
            return face;
    // When a styled variant of the generic family is missing, the plain generic face is kept. The
    // monospace generic is asked for only when the first generic lookup returns nothing.
    FontFaceRef generic = FindGenericFont(GenericFor(family, d.pitchAndFamily));
    if (generic && style != kFontRegular)
        if (FontFaceRef styled = FindFontFamily(generic->Family(), style))
            return styled;
    return generic ? generic : FindGenericFont("monospace");
}

} // namespace

GdiFont::GdiFont(const LogFont& description) : description_(description), face_(Resolve(description)) {}

// ---- bitmaps ----

std::shared_ptr<GdiBitmap> GdiBitmap::Create(int width, int height, bool monochrome)
{
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide
        || static_cast<long long>(width) * height > kMaxBitmapPixels)
        return nullptr;
    // Monochrome bitmaps use the same 24-bit format; here monochrome is only a flag, which
    // GetPixel reads.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // New bitmaps are black, as fresh bitmaps of a drawing system are.
    std::shared_ptr<GdiBitmap> bitmap(new GdiBitmap);
    bitmap->surface_ = surface;
    bitmap->width_ = width;
    bitmap->height_ = height;
    bitmap->monochrome_ = monochrome;
    return bitmap;
}

GdiBitmap::~GdiBitmap()
{
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Coordinates outside the bitmap read as black. The flush makes pending cairo drawing visible in
// the raw data before it is read.
ColorRef GdiBitmap::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return kBlack;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // An RGB24 pixel is a 32-bit word with red in bits 16–23, green in 8–15 and blue in 0–7.
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + x * 4);
    uint8_t r = static_cast<uint8_t>(p >> 16), g = static_cast<uint8_t>(p >> 8), b = static_cast<uint8_t>(p);
    // The threshold is a channel sum of 384: (128, 128, 128) sums to 384 and reads white, while
    // (127, 128, 128) reads black.
    if (monochrome_)
        return (r + g + b) >= 3 * 128 ? kWhite : kBlack;
    return Rgb(r, g, b);
}

// ---- regions ----

GdiRegion::GdiRegion() : region_(cairo_region_create()) {}

GdiRegion::GdiRegion(const Rect& rect) : region_(cairo_region_create()) { AddRectangle(rect); }

// Empty rectangles are dropped, and the rest are converted from edges to an origin with width and
// height before one region is built from them.
GdiRegion::GdiRegion(const std::vector<Rect>& rectangles)
{
    std::vector<cairo_rectangle_int_t> boxes;
    boxes.reserve(rectangles.size());
    for (const Rect& r : rectangles)
        if (!r.IsEmpty())
            boxes.push_back({r.left, r.top, r.Width(), r.Height()});
    region_ = cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size()));
}

GdiRegion::GdiRegion(const GdiRegion& other) : region_(cairo_region_copy(other.region_)) {}

// Self-assignment is skipped, and the copy is taken before the old region is freed.
GdiRegion& GdiRegion::operator=(const GdiRegion& other)
{
    if (this != &other) {
        cairo_region_t* copy = cairo_region_copy(other.region_);
        cairo_region_destroy(region_);
        region_ = copy;
    }
    return *this;
}

GdiRegion::~GdiRegion() { cairo_region_destroy(region_); }

// Reversed corners are ordered first, so (10, 5, 2, 1) becomes (2, 1, 10, 5). A rectangle that is
// still empty adds nothing.
void GdiRegion::AddRectangle(const Rect& rect)
{
    Rect r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.IsEmpty())
        return;
    cairo_rectangle_int_t box{r.left, r.top, r.Width(), r.Height()};
    cairo_region_union_rectangle(region_, &box);
}

// The result is built in a copy of a and replaces this region only on success, so after RGN_ERROR
// this region is unchanged. RGN_COPY ignores b; every other mode needs a non-null b, and an
// unknown mode fails. On success it returns the kind of the new region.
int GdiRegion::Combine(const GdiRegion& a, const GdiRegion* b, int mode)
{
    cairo_region_t* result = cairo_region_copy(a.region_);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    switch (mode) {
    case RGN_COPY:
        break;
    case RGN_AND:
        status = b ? cairo_region_intersect(result, b->region_) : CAIRO_STATUS_INVALID_STATUS;
        break;
    case RGN_OR:
        status = b ? cairo_region_union(result, b->region_) : CAIRO_STATUS_INVALID_STATUS;
        break;
    case RGN_XOR:
        status = b ? cairo_region_xor(result, b->region_) : CAIRO_STATUS_INVALID_STATUS;
        break;
    case RGN_DIFF:
        status = b ? cairo_region_subtract(result, b->region_) : CAIRO_STATUS_INVALID_STATUS;
        break;
    default:
        status = CAIRO_STATUS_INVALID_STATUS;
        break;
    }
    if (status != CAIRO_STATUS_SUCCESS || cairo_region_status(result) != CAIRO_STATUS_SUCCESS) {
        cairo_region_destroy(result);
        return RGN_ERROR;
    }
    cairo_region_destroy(region_);
    region_ = result;
    return Kind();
}

void GdiRegion::Offset(int32_t dx, int32_t dy) { cairo_region_translate(region_, dx, dy); }

bool GdiRegion::Contains(int32_t x, int32_t y) const { return cairo_region_contains_point(region_, x, y); }

bool GdiRegion::IsEmpty() const { return cairo_region_is_empty(region_); }

Rect GdiRegion::Bounds() const
{
    cairo_rectangle_int_t box;
    cairo_region_get_extents(region_, &box);
    return {box.x, box.y, box.x + box.width, box.y + box.height};
}

// Goes by cairo's rectangle count: 0 is a null region, 1 is simple, and more is complex.
int GdiRegion::Kind() const
{
    int n = cairo_region_num_rectangles(region_);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<Rect> GdiRegion::Rectangles() const
{
    std::vector<Rect> out;
    int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t box;
        cairo_region_get_rectangle(region_, i, &box);
        out.push_back({box.x, box.y, box.x + box.width, box.y + box.height});
    }
    return out;
}

// ---- factories ----

PenHandle CreatePen(int style, int32_t width, ColorRef color)
{
    // Only the style bits are kept. Widths above 1 become geometric with round caps and joins,
    // negative widths clamp to 0, and the colour's top byte is dropped.
    auto pen = std::make_shared<GdiPen>();
    pen->style = style & PS_STYLE_MASK;
    if (width > 1)
        pen->style |= PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND;
    pen->width = std::max<int32_t>(width, 0);
    pen->color = color & 0xFFFFFF;
    return pen;
}

// The whole style is kept, and every pen that is not geometric gets width 1 whatever width was
// asked for.
PenHandle ExtCreatePen(int style, int32_t width, ColorRef color)
{
    auto pen = std::make_shared<GdiPen>();
    pen->style = style;
    pen->width = std::max<int32_t>(width, 0);
    if (!pen->IsGeometric())
        pen->width = 1;
    pen->color = color & 0xFFFFFF;
    return pen;
}

BrushHandle CreateSolidBrush(ColorRef color)
{
    auto brush = std::make_shared<GdiBrush>();
    brush->color = color & 0xFFFFFF;
    return brush;
}

FontHandle CreateFontIndirect(const LogFont& description) { return std::make_shared<const GdiFont>(description); }

// Each stock pen is built once and shared; any number other than white or null gives the black
// pen.
PenHandle GetStockPen(int which)
{
    static const PenHandle kWhitePen = CreatePen(PS_SOLID, 0, kWhite);
    static const PenHandle kBlackPen = CreatePen(PS_SOLID, 0, kBlack);
    static const PenHandle kNullPen = CreatePen(PS_NULL, 0, kBlack);
    switch (which) {
    case WHITE_PEN:
        return kWhitePen;
    case NULL_PEN:
        return kNullPen;
    default:
        return kBlackPen;
    }
}

// The null brush is a hollow brush built once. Numbers outside the solid stock range give the
// white brush.
BrushHandle GetStockBrush(int which)
{
    static const BrushHandle kBrushes[] = {CreateSolidBrush(kWhite), CreateSolidBrush(Rgb(192, 192, 192)),
                                           CreateSolidBrush(Rgb(128, 128, 128)), CreateSolidBrush(Rgb(64, 64, 64)),
                                           CreateSolidBrush(kBlack)};
    static const BrushHandle kNullBrush = [] {
        auto brush = std::make_shared<GdiBrush>();
        brush->hollow = true;
        return BrushHandle(brush);
    }();
    if (which == NULL_BRUSH)
        return kNullBrush;
    if (which >= WHITE_BRUSH && which <= BLACK_BRUSH)
        return kBrushes[which];
    return kBrushes[WHITE_BRUSH];
}

FontHandle GetSystemFont()
{
    // A bold sans-serif font of height 16 with the swiss family bits, built once and shared by
    // every caller.
    static const FontHandle kSystem = [] {
        LogFont d;
        d.height = 16;
        d.weight = FW_BOLD;
        d.faceName = "sans-serif";
        d.pitchAndFamily = kFamilySwiss;
        return CreateFontIndirect(d);
    }();
    return kSystem;
}

GdiRegion CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return GdiRegion(Rect{left, top, right, bottom});
}

} // namespace platform::gfx
