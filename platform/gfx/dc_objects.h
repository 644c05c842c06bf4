// The drawing objects of the device-context layer: pens, brushes, fonts,
// bitmaps and regions, and the numbers that select modes on a context. The
// numbers are those of the classic Windows drawing interface, so code written
// from its descriptions reads the same here. Objects are immutable once made
// (bitmaps excepted: a memory context draws into its bitmap) and are shared
// by handle; "deleting" one is dropping the handle.
#pragma once

#include "platform/gfx/fontsystem.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {

// 0x00BBGGRR.
using ColorRef = uint32_t;
inline constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<ColorRef>(r) | static_cast<ColorRef>(g) << 8 | static_cast<ColorRef>(b) << 16;
}
inline constexpr uint8_t RedOf(ColorRef c) { return static_cast<uint8_t>(c); }
inline constexpr uint8_t GreenOf(ColorRef c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t BlueOf(ColorRef c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr ColorRef kBlack = 0;
inline constexpr ColorRef kWhite = 0xFFFFFF;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_STYLE_MASK = 0xF;
inline constexpr int PS_ENDCAP_ROUND = 0x000;
inline constexpr int PS_ENDCAP_SQUARE = 0x100;
inline constexpr int PS_ENDCAP_FLAT = 0x200;
inline constexpr int PS_ENDCAP_MASK = 0xF00;
inline constexpr int PS_JOIN_ROUND = 0x0000;
inline constexpr int PS_JOIN_BEVEL = 0x1000;
inline constexpr int PS_JOIN_MITER = 0x2000;
inline constexpr int PS_JOIN_MASK = 0xF000;
inline constexpr int PS_COSMETIC = 0x00000;
inline constexpr int PS_GEOMETRIC = 0x10000;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Fill modes of polygons and paths.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Text alignment.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;
inline constexpr unsigned TA_HORIZONTAL_MASK = 6;
inline constexpr unsigned TA_VERTICAL_MASK = 24;

// Formatted text (DrawText).
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x200;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;

// Region combination.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
// Results of region and clip operations.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Binary raster operations of pens and brushes.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;

// Ternary raster operations of bit-block transfers.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Device capabilities.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;

// Character sets and weights of font descriptions.
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

class GdiPen {
public:
    int style = PS_SOLID; // style, end cap, join and type bits
    int32_t width = 0;    // logical units (geometric) or pixels (cosmetic)
    ColorRef color = kBlack;

    int LineStyle() const { return style & PS_STYLE_MASK; }
    bool IsGeometric() const { return (style & PS_GEOMETRIC) != 0; }
    int EndCap() const { return style & PS_ENDCAP_MASK; }
    int Join() const { return style & PS_JOIN_MASK; }
};

class GdiBrush {
public:
    bool hollow = false;
    ColorRef color = kBlack;
};

// What a font is asked to be (the description a context realises).
struct LogFont {
    int32_t height = 0; // negative: character (em) height; positive: cell height; logical units
    int32_t width = 0;
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise on the device
    int32_t orientation = 0;
    int32_t weight = FW_NORMAL;
    bool italic = false;
    uint8_t charSet = ANSI_CHARSET;
    uint8_t pitchAndFamily = 0;
    std::string faceName;
};

class GdiFont {
public:
    explicit GdiFont(const LogFont& description);
    const LogFont& Description() const { return description_; }
    // The face that draws this font: the family asked for, else a face of
    // the same kind that is installed. nullptr only when no font exists.
    const FontFaceRef& Face() const { return face_; }
    bool IsSymbol() const { return description_.charSet == SYMBOL_CHARSET; }

private:
    LogFont description_;
    FontFaceRef face_;
};

// A bitmap a memory context draws into: monochrome (1 bit per pixel,
// black or white) or colour.
class GdiBitmap {
public:
    // nullptr for sizes that are not positive or too large.
    static std::shared_ptr<GdiBitmap> Create(int width, int height, bool monochrome);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsMonochrome() const { return monochrome_; }
    cairo_surface_t* Native() const { return surface_; }
    // Colour of a pixel (monochrome pixels are black or white); black outside.
    ColorRef GetPixel(int x, int y) const;

    ~GdiBitmap();
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;

private:
    GdiBitmap() = default;
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    bool monochrome_ = false;
};

// A set of pixels, kept as rectangles in whatever coordinates its user
// gives (device units for clipping).
class GdiRegion {
public:
    GdiRegion();
    explicit GdiRegion(const Rect& rect);
    // Rectangles that do not overlap.
    explicit GdiRegion(const std::vector<Rect>& rectangles);
    GdiRegion(const GdiRegion& other);
    GdiRegion& operator=(const GdiRegion& other);
    ~GdiRegion();

    // One of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY; returns the kind
    // of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION) or RGN_ERROR.
    int Combine(const GdiRegion& a, const GdiRegion* b, int mode);
    void Offset(int32_t dx, int32_t dy);
    bool Contains(int32_t x, int32_t y) const;
    bool IsEmpty() const;
    Rect Bounds() const;
    int Kind() const;
    std::vector<Rect> Rectangles() const;
    void AddRectangle(const Rect& rect);
    cairo_region_t* Native() const { return region_; }

private:
    cairo_region_t* region_;
};

using PenHandle = std::shared_ptr<const GdiPen>;
using BrushHandle = std::shared_ptr<const GdiBrush>;
using FontHandle = std::shared_ptr<const GdiFont>;
using BitmapHandle = std::shared_ptr<GdiBitmap>;

PenHandle CreatePen(int style, int32_t width, ColorRef color);
// A geometric or cosmetic pen with end cap and join bits; the colour is
// that of a solid brush.
PenHandle ExtCreatePen(int style, int32_t width, ColorRef color);
BrushHandle CreateSolidBrush(ColorRef color);
FontHandle CreateFontIndirect(const LogFont& description);
PenHandle GetStockPen(int which);
BrushHandle GetStockBrush(int which);
// The font a fresh context starts with.
FontHandle GetSystemFont();
GdiRegion CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);

} // namespace platform::gfx
