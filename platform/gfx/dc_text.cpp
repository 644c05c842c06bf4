// Text on a device context: fonts realised at whole device pixels, rotated
// by their escapement, placed by the text alignment, with the current
// position moved past them; and formatted text with word wrapping.
#include "platform/gfx/dc.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::gfx {

namespace {

// Larger fonts come only from damaged input: they are drawn at this size.
// Glyphs of images are rasterised whole, so their limit is lower.
constexpr double kLargestEmPixels = 100000;
// Raster pages are limited to this em size in device pixels.
constexpr double kLargestRasterEmPixels = 4096;
// Texts longer than this are not drawn (damaged input); callers cut before.
constexpr size_t kMaxTextLength = 1 << 20;

// Two option sets, made on first use and kept for the life of the process. Raster text is
// unantialiased with full hinting and hinted metrics. Vector text uses unhinted outlines and
// metrics.
cairo_font_options_t* Options(bool vector)
{
    static cairo_font_options_t* raster = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
        return o;
    }();
    static cairo_font_options_t* outline = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        return o;
    }();
    return vector ? outline : raster;
}

// Maps each byte through Cp1252ToUnicode, so the result has exactly one code point per input byte.
std::u32string FromCp1252(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

} // namespace

// The font's em size in whole device pixels. A negative height is the em itself: -12 at scale 2
// gives 24. A positive height is a cell height, divided by the face's line-spacing ratio. Zero
// gives dpiY / 6. A non-finite result gives 1; otherwise it is rounded and clamped between 1 and
// the limit for the page kind.
double DeviceContext::FontEmDevice(const GdiFont& font) const
{
    const LogFont& d = font.Description();
    double sy = std::fabs(DeviceScaleY());
    double em;
    if (d.height < 0)
        em = -static_cast<double>(d.height) * sy;
    else if (d.height > 0)
        em = d.height * sy / (font.Face() ? font.Face()->LineSpacingRatio() : 1.0);
    else
        em = info_.dpiY / 6.0; // twelve points
    if (!std::isfinite(em))
        return 1;
    return std::clamp(std::round(em), 1.0, vector_ ? kLargestEmPixels : kLargestRasterEmPixels);
}

// Device y grows downward, so a counter-clockwise escapement is a negative rotation of the font
// matrix. The caller destroys the scaled font it gets back.
cairo_scaled_font_t* DeviceContext::ScaledFont(const GdiFont& font, double em, double angleRadians) const
{
    cairo_matrix_t fontMatrix, identity;
    cairo_matrix_init_scale(&fontMatrix, em, em);
    if (angleRadians != 0)
        cairo_matrix_rotate(&fontMatrix, -angleRadians);
    cairo_matrix_init_identity(&identity);
    return cairo_scaled_font_create(font.Face()->Native(), &fontMatrix, &identity, Options(vector_));
}

// One glyph index per character. On symbol faces, codes U+F000-U+F0FF and codes below U+0100 go
// through the face's 8-bit table. A face standing in for a symbol font translates U+F0xx codes
// through Cp1252 first. A printable character that still has glyph 0 falls back to FreeType on a
// scaled font that is opened once, locked, and unlocked and destroyed after the loop. Control
// characters below 0x20 keep glyph 0.
std::vector<uint32_t> DeviceContext::Glyphs(const GdiFont& font, std::u32string_view text) const
{
    const FontFace& face = *font.Face();
    std::vector<uint32_t> glyphs;
    glyphs.reserve(text.size());
    cairo_scaled_font_t* lookup = nullptr;
    FT_Face ft = nullptr;
    for (char32_t c : text) {
        uint32_t g = 0;
        if (face.IsSymbol() && c >= 0xF000 && c <= 0xF0FF)
            g = face.GlyphForCode(static_cast<uint8_t>(c - 0xF000));
        else if (face.IsSymbol() && c < 0x100)
            g = face.GlyphForCode(static_cast<uint8_t>(c));
        else if (c >= 0xF000 && c <= 0xF0FF) // symbol codes on a face that stands in
            g = face.GlyphForUnicode(Cp1252ToUnicode(static_cast<uint8_t>(c - 0xF000)));
        else
            g = face.GlyphForUnicode(c);
        if (g == 0 && c >= 0x20) {
            // Characters beyond the face's 8-bit table: ask the font itself.
            if (!lookup) {
                // The size is irrelevant for mapping a character to a glyph index.
                lookup = ScaledFont(font, 16, 0);
                ft = cairo_ft_scaled_font_lock_face(lookup);
            }
            if (ft)
                g = FT_Get_Char_Index(ft, c);
        }
        glyphs.push_back(g);
    }
    if (lookup) {
        if (ft)
            cairo_ft_scaled_font_unlock_face(lookup);
        cairo_scaled_font_destroy(lookup);
    }
    return glyphs;
}

// Sum of the unrotated horizontal advances in device pixels. Non-finite advances are skipped.
double DeviceContext::DeviceAdvance(const GdiFont& font, const std::vector<uint32_t>& glyphs) const
{
    cairo_scaled_font_t* scaled = ScaledFont(font, FontEmDevice(font), 0);
    double advance = 0;
    for (uint32_t g : glyphs) {
        cairo_glyph_t glyph{g, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, &glyph, 1, &extents);
        if (std::isfinite(extents.x_advance))
            advance += extents.x_advance;
    }
    cairo_scaled_font_destroy(scaled);
    return advance;
}

bool DeviceContext::TextOut(int32_t x, int32_t y, std::string_view text)
{
    return TextOutW(x, y, FromCp1252(text));
}

// Fails when there is no font or face, or when the text is over the length limit.
bool DeviceContext::TextOutW(int32_t x, int32_t y, std::u32string_view text)
{
    if (!state_.font || !state_.font->Face() || text.size() > kMaxTextLength)
        return false;
    const GdiFont& font = *state_.font;
    const FontFace& face = *font.Face();
    double em = FontEmDevice(font);
    // Escapement is in tenths of a degree: 900 becomes 90 degrees, or π/2 radians.
    double angle = font.Description().escapement / 10.0 * std::numbers::pi / 180.0;
    std::vector<uint32_t> glyphs = Glyphs(font, text);
    double advance = DeviceAdvance(font, glyphs);
    double ascent = std::round(em * face.AscentRatio()), descent = std::round(em * face.DescentRatio());
    bool updateCp = (state_.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the current position is the reference point and x and y are ignored.
    Point reference = updateCp ? state_.position : Point{x, y};
    PointD origin = ToDevice(reference.x, reference.y);
    // along is the baseline direction on the device and up points toward the ascent. At angle 0
    // they are (1, 0) and (0, -1).
    PointD along{std::cos(angle), -std::sin(angle)}, up{-std::sin(angle), -std::cos(angle)};
    PointD baseline = origin;
    // TA_TOP (0, the default) moves the baseline down by the ascent; TA_BOTTOM moves it up by the
    // descent. At angle 0 with ascent 10, a top-aligned origin (5, 20) gives the baseline (5, 30).
    switch (state_.textAlign & TA_VERTICAL_MASK) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        baseline = {origin.x + up.x * descent, origin.y + up.y * descent};
        break;
    default:
        baseline = {origin.x - up.x * ascent, origin.y - up.y * ascent};
        break;
    }
    double shift = 0;
    // Right alignment moves the start back by the full advance, centre alignment by half of it.
    switch (state_.textAlign & TA_HORIZONTAL_MASK) {
    case TA_RIGHT:
        shift = advance;
        break;
    case TA_CENTER:
        shift = advance / 2;
        break;
    default:
        break;
    }
    PointD start{std::round(baseline.x - along.x * shift), std::round(baseline.y - along.y * shift)};
    TextOutDevice(start, text, false);
    // Left alignment moves the position to the end of the text. Right alignment moves it to the
    // left edge of the drawn text. Centre alignment leaves it unchanged.
    if (updateCp) {
        unsigned horizontal = state_.textAlign & TA_HORIZONTAL_MASK;
        PointD end = start;
        if (horizontal == TA_LEFT)
            end = {start.x + along.x * advance, start.y + along.y * advance};
        if (horizontal != TA_CENTER) {
            PointD logical = DeviceToLogical(std::round(end.x), std::round(end.y));
            // Clamping before lround keeps the value within int32_t.
            state_.position = {static_cast<int32_t>(std::lround(std::clamp(logical.x, -2e9, 2e9))),
                               static_cast<int32_t>(std::lround(std::clamp(logical.y, -2e9, 2e9)))};
        }
    }
    return true;
}

// Draws glyphs from a rounded baseline origin in device pixels, without alignment or a
// current-position update. The third parameter is unused.
bool DeviceContext::TextOutDevice(PointD origin, std::u32string_view text, bool)
{
    const GdiFont& font = *state_.font;
    const FontFace& face = *font.Face();
    double em = FontEmDevice(font);
    double angle = font.Description().escapement / 10.0 * std::numbers::pi / 180.0;
    std::vector<uint32_t> glyphs = Glyphs(font, text);
    // When Charge refuses the estimated glyph cost, nothing is drawn and the call returns false.
    if (!Charge(static_cast<double>(glyphs.size()) * GlyphPieces(em * deviceToSurface_)))
        return false;
    cairo_scaled_font_t* scaled = ScaledFont(font, em, angle);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return false;
    }
    std::vector<cairo_glyph_t> run;
    run.reserve(glyphs.size());
    // The pen moves by the rotated scaled font's advances, so the glyphs follow the escapement.
    double x = origin.x, y = origin.y;
    for (uint32_t g : glyphs) {
        run.push_back({g, x, y});
        cairo_glyph_t glyph{g, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, &glyph, 1, &extents);
        if (std::isfinite(extents.x_advance) && std::isfinite(extents.y_advance)) {
            x += extents.x_advance;
            y += extents.y_advance;
        }
    }
    cairo_matrix_t fontMatrix;
    cairo_scaled_font_get_font_matrix(scaled, &fontMatrix);
    // Outlines are built on a 1x1 scratch surface with the unhinted options. Each cairo path
    // element is a header followed by its points, and header.length counts both.
    if (state_.pathOpen) {
        // Inside a bracket the text adds its outlines to the path.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        cairo_set_font_face(cr, face.Native());
        cairo_set_font_matrix(cr, &fontMatrix);
        cairo_set_font_options(cr, Options(true));
        cairo_glyph_path(cr, run.data(), static_cast<int>(run.size()));
        cairo_path_t* outline = cairo_copy_path(cr);
        // The path is opened even when the outline could not be copied.
        Path& path = OpenPath();
        if (outline && outline->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < outline->num_data; i += outline->data[i].header.length) {
                const cairo_path_data_t* d = &outline->data[i];
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    path.StartFigure({d[1].point.x, d[1].point.y});
                    break;
                case CAIRO_PATH_LINE_TO:
                    path.LineTo({d[1].point.x, d[1].point.y});
                    break;
                case CAIRO_PATH_CURVE_TO:
                    path.CurveTo({d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y},
                                 {d[3].point.x, d[3].point.y});
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    path.CloseFigure();
                    break;
                }
            }
        }
        if (outline)
            cairo_path_destroy(outline);
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        cairo_scaled_font_destroy(scaled);
        return true;
    }
    // In opaque mode the background box, ascent plus descent high and as long as the pen's travel,
    // is filled in the rotated frame before the glyphs.
    if (state_.bkMode == OPAQUE) {
        double ascent = std::round(em * face.AscentRatio()), descent = std::round(em * face.DescentRatio());
        double advance = std::hypot(x - origin.x, y - origin.y);
        Render(state_.bkColor, [&](cairo_t* cr) {
            cairo_translate(cr, origin.x, origin.y);
            cairo_rotate(cr, -angle);
            cairo_rectangle(cr, 0, -ascent, advance, ascent + descent);
            cairo_fill(cr);
        });
    }
    // Both fills go through Render, so the binary raster operation applies to the text too.
    Render(state_.textColor, [&](cairo_t* cr) {
        cairo_set_font_face(cr, face.Native());
        cairo_set_font_matrix(cr, &fontMatrix);
        cairo_set_font_options(cr, Options(vector_));
        ShowGlyphRun(cr, face, run.data(), static_cast<int>(run.size()));
    });
    cairo_scaled_font_destroy(scaled);
    return true;
}

Size DeviceContext::GetTextExtent(std::string_view text) const { return GetTextExtentW(FromCp1252(text)); }

// Device measures are divided by the scale magnitudes to give logical units: an advance of 40
// pixels at scale 2 is 20.
Size DeviceContext::GetTextExtentW(std::u32string_view text) const
{
    if (!state_.font || !state_.font->Face() || text.size() > kMaxTextLength)
        return {};
    const GdiFont& font = *state_.font;
    double em = FontEmDevice(font);
    double advance = DeviceAdvance(font, Glyphs(font, text));
    double height = std::round(em * font.Face()->AscentRatio()) + std::round(em * font.Face()->DescentRatio());
    return {static_cast<int32_t>(std::lround(advance / std::fabs(DeviceScaleX()))),
            static_cast<int32_t>(std::lround(height / std::fabs(DeviceScaleY())))};
}

// Ascent and descent are rounded in device pixels, then converted. Internal leading is the cell
// minus the em, never below zero. External leading is a tenth of the em. The average width is the
// advance of "x".
bool DeviceContext::GetTextMetrics(TextMetrics* metrics) const
{
    if (!metrics || !state_.font || !state_.font->Face())
        return false;
    const GdiFont& font = *state_.font;
    double em = FontEmDevice(font);
    double sy = std::fabs(DeviceScaleY()), sx = std::fabs(DeviceScaleX());
    double ascent = std::round(em * font.Face()->AscentRatio()), descent = std::round(em * font.Face()->DescentRatio());
    metrics->ascent = static_cast<int32_t>(std::lround(ascent / sy));
    metrics->descent = static_cast<int32_t>(std::lround(descent / sy));
    metrics->height = metrics->ascent + metrics->descent;
    metrics->internalLeading = std::max(0, static_cast<int32_t>(std::lround((ascent + descent - em) / sy)));
    metrics->externalLeading = static_cast<int32_t>(std::lround(em * 0.1 / sy));
    std::u32string x = U"x";
    metrics->averageCharWidth
        = static_cast<int32_t>(std::lround(DeviceAdvance(font, Glyphs(font, x)) / sx));
    return true;
}

// Returns the logical height of the laid-out text, or 0 when there is no rectangle or font, or the
// text is too long.
int DeviceContext::DrawText(std::string_view text, Rect* rect, unsigned format)
{
    if (!rect || !state_.font || !state_.font->Face() || text.size() > kMaxTextLength)
        return 0;
    const GdiFont& font = *state_.font;
    double em = FontEmDevice(font);
    double ascent = std::round(em * font.Face()->AscentRatio()), descent = std::round(em * font.Face()->DescentRatio());
    double lineHeight = ascent + descent;
    // The same tenth of an em that GetTextMetrics reports as external leading.
    if (format & DT_EXTERNALLEADING)
        lineHeight += std::round(em * 0.1);
    Rect box = DeviceRect(rect->left, rect->top, rect->right, rect->bottom);

    // Prefix characters: "&&" is an ampersand, a single "&" is dropped.
    std::string plain;
    plain.reserve(text.size());
    // For example, "&File && Edit" becomes "File & Edit".
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(format & DT_NOPREFIX) && text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                plain.push_back('&'), ++i;
            continue;
        }
        plain.push_back(text[i]);
    }
    auto width = [&](std::string_view piece) { return DeviceAdvance(font, Glyphs(font, FromCp1252(piece))); };

    std::vector<std::string> lines;
    // A single line drops carriage returns and turns line feeds into spaces.
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : plain)
            if (c != '\r')
                one.push_back(c == '\n' ? ' ' : c);
        lines.push_back(one);
    } else {
        size_t at = 0;
        // Paragraphs split at line feeds, with a trailing carriage return dropped. Empty text
        // gives one empty line, and text ending in a line feed gives a final empty line.
        while (at <= plain.size()) {
            size_t end = plain.find('\n', at);
            if (end == std::string::npos)
                end = plain.size();
            std::string paragraph = plain.substr(at, end - at);
            if (!paragraph.empty() && paragraph.back() == '\r')
                paragraph.pop_back();
            if (!(format & DT_WORDBREAK)) {
                lines.push_back(paragraph);
            } else {
                // Greedy: as many words as fit; a word wider than the box stands alone.
                std::string line;
                size_t i = 0;
                while (i < paragraph.size()) {
                    size_t wordEnd = paragraph.find(' ', i);
                    if (wordEnd == std::string::npos)
                        wordEnd = paragraph.size();
                    std::string candidate = line.empty() ? paragraph.substr(i, wordEnd - i)
                                                         : line + paragraph.substr(i, wordEnd - i);
                    std::string trimmed = candidate;
                    // The candidate keeps the spaces that follow earlier words. When it overflows,
                    // the current line ends and the same word is tried again on an empty line,
                    // where it is always accepted.
                    if (!line.empty() && width(trimmed) > box.Width()) {
                        while (!line.empty() && line.back() == ' ')
                            line.pop_back();
                        lines.push_back(line);
                        line.clear();
                        continue; // the word starts the next line
                    }
                    line = candidate;
                    size_t next = wordEnd;
                    // Spaces after a word join the line, so they count in the next candidate's
                    // width; the trailing ones are trimmed when the line ends.
                    while (next < paragraph.size() && paragraph[next] == ' ')
                        line.push_back(' '), ++next;
                    i = next;
                }
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                lines.push_back(line);
            }
            if (end == plain.size())
                break;
            at = end + 1;
        }
    }

    double total = lineHeight * static_cast<double>(lines.size());
    double widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, width(line));
    int32_t logicalHeight = static_cast<int32_t>(std::lround(total / std::fabs(DeviceScaleY())));
    // Only the rectangle changes and nothing is drawn. The sign keeps the extent pointing the
    // right way when an axis is flipped.
    if (format & DT_CALCRECT) {
        double signX = DeviceScaleX() < 0 ? -1 : 1, signY = DeviceScaleY() < 0 ? -1 : 1;
        rect->right = rect->left + static_cast<int32_t>(std::lround(signX * widest / std::fabs(DeviceScaleX())));
        rect->bottom = rect->top + static_cast<int32_t>(signY * logicalHeight);
        return logicalHeight;
    }
    double top = box.top;
    // Bottom and vertical centring apply only to a single line; multi-line text starts at the top
    // of the box.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            top = box.bottom - lineHeight;
        else if (format & DT_VCENTER)
            top = box.top + (box.Height() - lineHeight) / 2;
    }
    // The box is intersected into the clip for this call, and the saved clip pointer is put back
    // afterwards.
    std::shared_ptr<const GdiRegion> savedClip = state_.clip;
    if (!(format & DT_NOCLIP)) {
        GdiRegion limit(box);
        ExtSelectClipRgn(&limit, RGN_AND);
    }
    for (const std::string& line : lines) {
        double w = width(line);
        double left = box.left;
        if (format & DT_CENTER)
            left = box.left + (box.Width() - w) / 2;
        else if (format & DT_RIGHT)
            left = box.right - w;
        // Empty lines draw nothing but still move down by one line height.
        if (!line.empty())
            TextOutDevice({std::round(left), std::round(top + ascent)}, FromCp1252(line), false);
        top += lineHeight;
    }
    state_.clip = savedClip;
    return logicalHeight;
}

} // namespace platform::gfx
