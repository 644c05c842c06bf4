// Raster operations of the device context: pens and brushes combined with
// what is already drawn, pixels, bit-block transfers and paths turned into
// regions.
#include "platform/gfx/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gfx {

namespace {

// A path rasterised for a region has at most this many pixels; larger ones
// are rasterised coarser (regions of PDF pages at printer resolution).
constexpr long long kMaxRegionRasterPixels = 16'000'000;

// Converts a ColorRef (0x00BBGGRR) to the cairo pixel layout 0x00RRGGBB. For example, Rgb(0x12,
// 0x34, 0x56) is 0x563412 and becomes 0x123456.
uint32_t ToPixel(ColorRef c)
{
    return static_cast<uint32_t>(RedOf(c)) << 16 | static_cast<uint32_t>(GreenOf(c)) << 8 | BlueOf(c);
}

// Inverse of ToPixel: reads red from bits 16-23 and blue from bits 0-7 of a cairo pixel, ignoring
// the alpha byte.
ColorRef FromPixel(uint32_t p)
{
    return Rgb(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
}

// Combines a destination pixel with the pen by a binary raster operation. Complementing sets the
// alpha byte, so those results are masked to 24 bits. R2_COPYPEN and any code not listed return
// the pen.
uint32_t ApplyRop2(int rop, uint32_t destination, uint32_t pen)
{
    switch (rop) {
    case R2_BLACK:
        return 0;
    case R2_WHITE:
        return 0xFFFFFF;
    case R2_NOT:
        return ~destination & 0xFFFFFF;
    case R2_XORPEN:
        return (destination ^ pen) & 0xFFFFFF;
    case R2_NOTXORPEN:
        return ~(destination ^ pen) & 0xFFFFFF;
    case R2_MASKPEN:
        return destination & pen;
    case R2_MERGEPEN:
        return destination | pen;
    case R2_NOP:
        return destination;
    default:
        return pen;
    }
}

// A ternary raster operation on pattern, source and destination bits: the
// operation's index byte is its truth table over (P, S, D).
uint32_t ApplyRop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination)
{
    // The index byte is bits 16-23 of the operation code; for SRCCOPY, 0x00CC0020, it is 0xCC.
    uint8_t table = static_cast<uint8_t>(rop >> 16);
    uint32_t result = 0;
    // Each set bit i selects a minterm: bit 2 of i is P, bit 1 is S and bit 0 is D. The minterms
    // are ORed bitwise over all 24 colour bits. For 0xCC the set bits are 2, 3, 6 and 7, all of
    // which have S set, so the result is the source.
    for (int i = 0; i < 8; ++i) {
        if (!(table & (1u << i)))
            continue;
        uint32_t p = (i & 4) ? pattern : ~pattern;
        uint32_t s = (i & 2) ? source : ~source;
        uint32_t d = (i & 1) ? destination : ~destination;
        result |= p & s & d;
    }
    return result & 0xFFFFFF;
}

// Row y of an image surface, found through its stride. The caller keeps y in range and flushes the
// surface before touching its data.
uint32_t* PixelRow(cairo_surface_t* surface, int y)
{
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)
                                       + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
}

// Sends a colour to black or white by summing its three channels against 384. For example,
// 0x808080 sums to 384 and becomes white; 0x7F7F7F sums to 381 and becomes black.
uint32_t Quantize(uint32_t rgb)
{
    uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
    return sum >= 3 * 128 ? 0xFFFFFF : 0;
}

} // namespace

// Draws the shapes that emit produces, in a colour, under the context's current binary raster
// operation. Copy-like operations, and every operation on a vector page, go straight through
// cairo. The other operations rasterise coverage into a mask and combine pixel by pixel.
void DeviceContext::Render(ColorRef color, const std::function<void(cairo_t*)>& emit)
{
    int rop = state_.rop2;
    // R2_NOP leaves the destination as it is, so there is nothing to draw.
    if (rop == R2_NOP)
        return;
    ColorRef c = Realize(color);
    if (rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE || vector_) {
        if (rop == R2_BLACK)
            c = kBlack;
        else if (rop == R2_WHITE)
            c = kWhite;
        cairo_save(cr_);
        ApplyClip(cr_);
        cairo_set_source_rgb(cr_, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
        // Vector pages cannot combine bits; these operators come closest.
        if (vector_ && rop == R2_MASKPEN)
            cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY);
        else if (vector_ && (rop == R2_XORPEN || rop == R2_NOT))
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        if (vector_ && rop == R2_NOT)
            cairo_set_source_rgb(cr_, 1, 1, 1);
        emit(cr_);
        cairo_restore(cr_);
        // An error status stays on a cairo context, so on failure Retarget is called with the
        // current target.
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
            Retarget(target_);
        return;
    }
    // Bitwise operations: draw the coverage, then combine pixel by pixel.
    int width = cairo_image_surface_get_width(target_), height = cairo_image_surface_get_height(target_);
    // The mask is the size of the whole target. If it cannot be made, nothing is drawn.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* m = cairo_create(mask);
    // Without antialiasing each pixel is fully in or fully out. The 128 threshold below then
    // treats edges the same way every time.
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    ApplyClip(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    emit(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    cairo_surface_flush(target_);
    const unsigned char* coverage = cairo_image_surface_get_data(mask);
    int maskStride = cairo_image_surface_get_stride(mask);
    uint32_t pen = ToPixel(c);
    bool mono = IsMonochrome();
    for (int y = 0; y < height; ++y) {
        uint32_t* row = PixelRow(target_, y);
        const unsigned char* covered = coverage + static_cast<size_t>(y) * maskStride;
        for (int x = 0; x < width; ++x) {
            // Pixels less than half covered are left alone.
            if (covered[x] < 128)
                continue;
            uint32_t destination = row[x] & 0xFFFFFF;
            // On a monochrome context the destination is first made pure black or white, so that
            // XOR and mask operations act on clean bits.
            if (mono)
                destination = Quantize(destination);
            uint32_t result = ApplyRop2(rop, destination, pen);
            // The alpha byte is forced opaque, because the operations work only on the colour
            // bits.
            row[x] = 0xFF000000u | result;
        }
    }
    // The pixels were written directly, after the flush above, so cairo must be told they changed.
    cairo_surface_mark_dirty(target_);
    cairo_surface_destroy(mask);
}

// Fills a rectangle with the brush for the five raster codes that use only pattern and
// destination, by mapping each one to a binary operation. Any other code returns false.
bool DeviceContext::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    int rop2;
    switch (rop) {
    case PATCOPY:
        rop2 = R2_COPYPEN;
        break;
    case PATINVERT:
        rop2 = R2_XORPEN;
        break;
    case DSTINVERT:
        rop2 = R2_NOT;
        break;
    case BLACKNESS:
        rop2 = R2_BLACK;
        break;
    case WHITENESS:
        rop2 = R2_WHITE;
        break;
    default:
        return false;
    }
    // The right and bottom edges are summed in 64 bits before being narrowed.
    Rect r = DeviceRect(x, y, static_cast<int32_t>(static_cast<int64_t>(x) + width),
                        static_cast<int32_t>(static_cast<int64_t>(y) + height));
    if (r.IsEmpty())
        return true;
    // Operations that use the brush succeed without drawing when there is no brush or it is
    // hollow. DSTINVERT, BLACKNESS and WHITENESS need no brush.
    if (rop2 != R2_NOT && rop2 != R2_BLACK && rop2 != R2_WHITE && (!state_.brush || state_.brush->hollow))
        return true;
    // Render reads state_.rop2, so the operation is swapped in for this fill and the previous one
    // is restored afterwards.
    int saved = state_.rop2;
    state_.rop2 = rop2;
    Render(state_.brush ? state_.brush->color : kBlack, [&](cairo_t* cr) {
        cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_fill(cr);
    });
    state_.rop2 = saved;
    return true;
}

// Returns the colour actually stored. It returns 0xFFFFFFFF, whose top byte no Rgb result has, on
// a vector page, off the surface or outside the clip. The clip is held in device units, so it is
// tested against the device point.
ColorRef DeviceContext::SetPixel(int32_t x, int32_t y, ColorRef color)
{
    Point d = LPtoDP({x, y});
    if (vector_ || d.x < 0 || d.y < 0 || d.x >= cairo_image_surface_get_width(target_)
        || d.y >= cairo_image_surface_get_height(target_))
        return 0xFFFFFFFF;
    if (state_.clip && !state_.clip->Contains(d.x, d.y))
        return 0xFFFFFFFF;
    ColorRef c = Realize(color);
    cairo_surface_flush(target_);
    PixelRow(target_, d.y)[d.x] = 0xFF000000u | ToPixel(c);
    cairo_surface_mark_dirty(target_);
    return c;
}

ColorRef DeviceContext::GetPixel(int32_t x, int32_t y) const
{
    Point d = LPtoDP({x, y});
    if (vector_ || d.x < 0 || d.y < 0 || d.x >= cairo_image_surface_get_width(target_)
        || d.y >= cairo_image_surface_get_height(target_))
        return 0xFFFFFFFF;
    cairo_surface_flush(target_);
    uint32_t p = PixelRow(target_, d.y)[d.x];
    // ARGB32 pixels are premultiplied. A fully transparent pixel reports 0xFFFFFFFF. Partly
    // transparent channels are scaled back up with rounding: at alpha 128, a stored red of 64
    // gives (64*255 + 64) / 128 = 128.
    if (cairo_image_surface_get_format(target_) == CAIRO_FORMAT_ARGB32) {
        // Premultiplied: undo it for partly transparent pixels.
        uint32_t a = p >> 24;
        if (a == 0)
            return 0xFFFFFFFF;
        if (a != 255) {
            auto un = [a](uint32_t v) { return static_cast<uint8_t>((v * 255 + a / 2) / a); };
            return Rgb(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
        }
    }
    // Opaque or RGB24 pixels are read as they are, quantised to black or white on a monochrome
    // context.
    uint32_t rgb = p & 0xFFFFFF;
    return FromPixel(IsMonochrome() ? Quantize(rgb) : rgb);
}

// Combines a block of the source context, the brush pattern and the destination by a ternary
// raster code. The area written is the destination rectangle intersected with the device bounds
// and the clip.
bool DeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source,
                           int32_t sx, int32_t sy, uint32_t rop)
{
    Rect to = DeviceRect(x, y, static_cast<int32_t>(static_cast<int64_t>(x) + width),
                         static_cast<int32_t>(static_cast<int64_t>(y) + height));
    GdiRegion area(to);
    GdiRegion bounds(DeviceBounds());
    area.Combine(area, &bounds, RGN_AND);
    if (state_.clip)
        area.Combine(area, state_.clip.get(), RGN_AND);
    if (area.IsEmpty())
        return true;
    // An operation uses the source exactly when its truth table changes with S. Shifting right by
    // 2 moves the S=1 minterms (bits 2, 3, 6, 7) onto the S=0 positions (bits 0, 1, 4, 5, mask
    // 0x33). For PATCOPY, 0xF0, both sides are 0x30, so it does not use the source. For SRCCOPY,
    // 0xCC, they are 0x33 and 0, so it does.
    bool usesSource = ((rop >> 2) & 0x330000) != (rop & 0x330000);
    if (usesSource && (!source || source->vector_))
        return false;
    Point from = usesSource ? source->LPtoDP({sx, sy}) : Point{};
    // The pattern is the realised brush colour, or black when the brush is missing or hollow.
    uint32_t pattern = ToPixel(state_.brush && !state_.brush->hollow ? Realize(state_.brush->color) : kBlack);
    bool sourceMono = usesSource && source->IsMonochrome();
    bool destinationMono = IsMonochrome();
    // The source block first: source and destination may be the same surface.
    int w = to.Width(), h = to.Height();
    // Pixels outside the source surface stay marked absent, and the destination under them is
    // later left untouched. With no source, every pixel is present.
    std::vector<uint32_t> block(static_cast<size_t>(w) * h, 0xFFFFFF);
    std::vector<bool> present(block.size(), !usesSource);
    if (usesSource) {
        cairo_surface_t* s = source->target_;
        cairo_surface_flush(s);
        int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
        for (int row = 0; row < h; ++row) {
            int syy = from.y + row;
            if (syy < 0 || syy >= sh)
                continue;
            const uint32_t* line = PixelRow(s, syy);
            for (int col = 0; col < w; ++col) {
                int sxx = from.x + col;
                if (sxx < 0 || sxx >= sw)
                    continue;
                // Colour to monochrome: only a pixel exactly equal to the source context's
                // background colour becomes white, and every other pixel becomes black. Monochrome
                // to monochrome is quantised.
                uint32_t value = line[sxx] & 0xFFFFFF;
                if (sourceMono && !destinationMono) // black takes the text colour, white the background
                    value = Quantize(value) ? ToPixel(state_.bkColor) : ToPixel(state_.textColor);
                else if (!sourceMono && destinationMono)
                    value = value == ToPixel(source->state_.bkColor) ? 0xFFFFFF : 0;
                else if (sourceMono)
                    value = Quantize(value);
                size_t at = static_cast<size_t>(row) * w + col;
                block[at] = value;
                present[at] = true;
            }
        }
    }
    // A vector page's existing bits cannot be read. Without a source, each pixel is the operation
    // applied to the pattern with source 0 and destination white. SRCAND is approximated by
    // multiplying.
    if (vector_) {
        // Vector pages take the source block as an image.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return false;
        }
        cairo_surface_flush(image);
        for (int row = 0; row < h; ++row) {
            uint32_t* line = PixelRow(image, row);
            for (int col = 0; col < w; ++col) {
                size_t at = static_cast<size_t>(row) * w + col;
                line[col] = usesSource ? block[at] : ApplyRop3(rop, pattern, 0, 0xFFFFFF);
            }
        }
        cairo_surface_mark_dirty(image);
        cairo_save(cr_);
        ApplyClip(cr_);
        if (rop == SRCAND)
            cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_surface(cr_, image, to.left, to.top);
        cairo_rectangle(cr_, to.left, to.top, w, h);
        cairo_fill(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(image);
        return true;
    }
    cairo_surface_flush(target_);
    // Only the clipped area's rectangles are written. The block index is taken relative to the
    // unclipped destination rectangle.
    for (const Rect& r : area.Rectangles()) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            uint32_t* line = PixelRow(target_, yy);
            for (int xx = r.left; xx < r.right; ++xx) {
                size_t at = static_cast<size_t>(yy - to.top) * w + (xx - to.left);
                if (!present[at])
                    continue;
                uint32_t destination = line[xx] & 0xFFFFFF;
                if (destinationMono)
                    destination = Quantize(destination);
                uint32_t result = ApplyRop3(rop, pattern, block[at], destination);
                // A result on a monochrome destination is quantised again, so only black or white
                // is ever stored.
                if (destinationMono)
                    result = Quantize(result);
                line[xx] = 0xFF000000u | result;
            }
        }
    }
    cairo_surface_mark_dirty(target_);
    return true;
}

// Consumes the context's finished path and returns it as a region in device units. It returns
// nullptr while a path bracket is open or when there is no path. It returns an empty region when
// the bounds are empty, not finite or off the device, or when the raster cannot be made.
std::unique_ptr<GdiRegion> DeviceContext::PathToRegion()
{
    if (state_.pathOpen || !state_.path)
        return nullptr;
    // The path is moved out of the state first, so it is consumed even when an empty region comes
    // back.
    std::shared_ptr<Path> path = std::move(state_.path);
    PointD low, high;
    if (!path->Bounds(&low, &high))
        return std::make_unique<GdiRegion>();
    Rect device = DeviceBounds();
    auto clampX = [&](double v) { return static_cast<int>(std::clamp(v, double(device.left), double(device.right))); };
    auto clampY = [&](double v) { return static_cast<int>(std::clamp(v, double(device.top), double(device.bottom))); };
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y))
        return std::make_unique<GdiRegion>();
    // The box is widened to whole pixels, plus one, then clamped to the device bounds.
    Rect box{clampX(std::floor(low.x)), clampY(std::floor(low.y)), clampX(std::ceil(high.x) + 1),
             clampY(std::ceil(high.y) + 1)};
    if (box.IsEmpty())
        return std::make_unique<GdiRegion>();
    // The step doubles until the raster fits the limit. For a 10000 by 10000 box: step 1 gives
    // 10001² ≈ 100M pixels, step 2 gives about 25M, and step 4 gives 2501² ≈ 6.3M, which fits.
    int step = 1;
    while (static_cast<long long>(box.Width() / step + 1) * (box.Height() / step + 1) > kMaxRegionRasterPixels)
        step *= 2;
    int w = box.Width() / step + 1, h = box.Height() / step + 1;
    cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(raster) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(raster);
        return std::make_unique<GdiRegion>();
    }
    cairo_t* cr = cairo_create(raster);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Scaling after translating sends the device point box.left + k*step to raster column k.
    cairo_scale(cr, 1.0 / step, 1.0 / step);
    cairo_translate(cr, -box.left, -box.top);
    EmitPath(cr, *path);
    // The context's fill mode chooses between the nonzero winding and even-odd rules.
    cairo_set_fill_rule(cr, state_.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(raster);
    const unsigned char* data = cairo_image_surface_get_data(raster);
    int stride = cairo_image_surface_get_stride(raster);
    std::vector<Rect> runs;
    for (int row = 0; row < h; ++row) {
        const unsigned char* line = data + static_cast<size_t>(row) * stride;
        int col = 0;
        // Each maximal run of covered pixels in a row becomes one rectangle, step units high. Runs
        // in one row are disjoint and rows do not overlap, as the GdiRegion constructor requires.
        while (col < w) {
            while (col < w && line[col] < 128)
                ++col;
            int start = col;
            while (col < w && line[col] >= 128)
                ++col;
            if (col > start)
                runs.push_back({box.left + start * step, box.top + row * step, box.left + col * step,
                                box.top + (row + 1) * step});
        }
    }
    cairo_surface_destroy(raster);
    return std::make_unique<GdiRegion>(runs);
}

} // namespace platform::gfx
