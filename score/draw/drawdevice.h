// The drawing device: one record per drawing surface and pass, carrying the
// back end's state, its table of drawing operations and the values a page's
// drawing code refers back to (last line, last character, font index).
#pragma once

#include <cstdint>
#include <memory>

namespace score {

struct DrawDevice;
struct FontDescription;

// Device flags.
inline constexpr uint32_t kDeviceOwnBrush = 1u << 3;   // a brush made by the GDI back end is selected
inline constexpr uint32_t kDeviceOwnPen = 1u << 4;     // a pen made by the GDI back end is selected
inline constexpr uint32_t kDeviceSymbolFont = 1u << 5; // the selected font has the symbol charset

// Pen style bits the device's creator sets (flat end caps, mitred joins).
inline constexpr int32_t kPenEndCapRound = 0x000;
inline constexpr int32_t kPenEndCapSquare = 0x100;
inline constexpr int32_t kPenEndCapFlat = 0x200;
inline constexpr int32_t kPenJoinRound = 0x0000;
inline constexpr int32_t kPenJoinBevel = 0x1000;
inline constexpr int32_t kPenJoinMiter = 0x2000;

inline constexpr int32_t kDefaultThickLineThreshold = 14;

// Dashes a page may draw: one dashed stroke with more than kMaxDashesPerStroke,
// or one that would take the page past kMaxDashesPerPage, is drawn solid. Real
// pages stay far below both; a damaged one would otherwise cost time in
// proportion to its lengths (work is done for every dash, seen or not).
inline constexpr double kMaxDashesPerStroke = 10000;
inline constexpr double kMaxDashesPerPage = 250000;

// What a back end keeps for one device. The device never owns it: the
// creator frees the state, then the device.
class DrawBackEndState {
public:
    virtual ~DrawBackEndState() = default;
    // Releases what the back end selected during a page (at every device reset).
    virtual void ReleaseSelections(DrawDevice& device);
    // Two device pixels in page units, for back ends that draw thick straight
    // lines as rectangles; negative when the back end has no use for it.
    virtual int32_t ThickLineThreshold() const;
    // A page begins: its allowance of drawing work starts afresh.
    virtual void StartPage();
    // Whether the page has used up its allowance (it is then damaged).
    virtual bool WorkExhausted() const;
};

struct DrawPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The 46 drawing operations, in slot order. Coordinates are page-code units.
struct DrawOps {
    void (*SetGray)(DrawDevice* device, double level);                     // 0
    void (*SetLineJoin)(DrawDevice* device, int32_t join);                 // 1
    void (*SetLineCap)(DrawDevice* device, int32_t cap);                   // 2
    void (*SetLineWidth)(DrawDevice* device, int32_t width);               // 3
    void (*SaveState)(DrawDevice* device);                                 // 4
    void (*RestoreState)(DrawDevice* device);                              // 5
    void (*ClipWithPath)(DrawDevice* device);                              // 6
    void (*IntersectClipWithPath)(DrawDevice* device);                     // 7
    void (*SetCmykColor)(DrawDevice* device, uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black); // 8
    void (*RectPath)(DrawDevice* device, int32_t x, int32_t y, int32_t w, int32_t h);                      // 9
    void (*RoundRectPath)(DrawDevice* device, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h);      // 10
    void (*Translate)(DrawDevice* device, int32_t dx, int32_t dy);                                         // 11
    void (*Rotate)(DrawDevice* device, int32_t angle);                                                     // 12
    void (*RotateAbout)(DrawDevice* device, int32_t x, int32_t y, int32_t angle);                          // 13
    void (*ArcPath)(DrawDevice* device, int32_t x, int32_t y, int32_t r, int32_t start, int32_t end);      // 14
    void (*ArcPathReverse)(DrawDevice* device, int32_t x, int32_t y, int32_t r, int32_t start, int32_t end); // 15
    void (*FillCircle)(DrawDevice* device, int32_t x, int32_t y, int32_t r);                               // 16
    void (*FillPath)(DrawDevice* device);                                                                  // 17
    void (*EvenOddFillPath)(DrawDevice* device);                                                           // 18
    void (*MoveTo)(DrawDevice* device, int32_t x, int32_t y);                                              // 19
    void (*StrokePath)(DrawDevice* device);                                                                // 20
    void (*LineTo)(DrawDevice* device, int32_t x, int32_t y);                                              // 21
    void (*DrawLine)(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy);                    // 22
    void (*StrokeSegment)(DrawDevice* device, int32_t x, int32_t y);                                       // 23
    void (*DrawDashedLine)(DrawDevice* device, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n,
                           int32_t gapFactor, int32_t dashFactor, int32_t flag);                           // 24
    void (*ShowRepeatedChar)(DrawDevice* device, int32_t x, int32_t y, int32_t character, int32_t count);  // 25
    void (*ShowLastChar)(DrawDevice* device);                                                              // 26
    void (*ShowText)(DrawDevice* device, const char* text, int32_t x, int32_t y);                          // 27
    void (*ShowTextRelative)(DrawDevice* device, const char* text, int32_t dx, int32_t dy);                // 28
    void (*ShowTextOutline)(DrawDevice* device, const char* text, int32_t x, int32_t y);                   // 29
    void (*FillTriangle)(DrawDevice* device, const DrawPoint* points);                                     // 30: 3 points
    void (*FillQuad)(DrawDevice* device, const DrawPoint* points);                                         // 31: 4 points
    void (*CurveTo)(DrawDevice* device, const DrawPoint* points, int32_t continuePath);                    // 32: P0..P3
    void (*FillCurvedBand)(DrawDevice* device, const DrawPoint* points, DrawPoint origin, int32_t flag);   // 33: P1..P7
    void (*FillCurvedShape)(DrawDevice* device, const DrawPoint* points, int32_t flag, int32_t dash, int32_t gap,
                            int32_t startPercent, int32_t endPercent);                                     // 34: P0..P10
    void (*StrokeCurveSpan)(DrawDevice* device, const DrawPoint* points, int32_t dash, int32_t gap,
                            int32_t startPercent, int32_t endPercent, int32_t flag);                       // 35: P0..P3
    void (*FillSlantedBar)(DrawDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness); // 36
    void (*StrokeBracket)(DrawDevice* device, int32_t inset, int32_t depth, int32_t width, int32_t dx, int32_t dy,
                          int32_t lineWidth);                                                              // 37
    void (*SelectFont)(DrawDevice* device, const FontDescription* font, int32_t height, int32_t width,
                       int32_t slant);                                                                     // 38
    void (*ShowChar)(DrawDevice* device, int32_t x, int32_t y, int32_t character);                         // 39
    int (*Reserved[6])(DrawDevice* device);                                                                // 40-45
};

struct DrawDevice {
    DrawBackEndState* state = nullptr; // not owned
    const DrawOps* ops = nullptr;
    uint32_t flags = 0;
    int32_t lineWidth = 1;
    int32_t lastChar = -1;
    int32_t lastCharX = 0;
    int32_t lastLineX = -1, lastLineY = -1, lastLineDx = -1, lastLineDy = -1;
    int32_t fontIndex = -1;
    int32_t inPath = 0;
    int32_t shapesOff = 0; // set by the creator: no lines, eleven-point shapes or slanted bars
    int32_t penEndCap = 0;
    int32_t penJoin = 0;
    int32_t lastTextY = 0;
    uint32_t color = 0;
    DrawPoint savedWindowOrigin;
    int32_t textAngle = 0;
    void* ownFont = nullptr;     // the surface's own font (GDI back end)
    void* rotatedFont = nullptr; // cached rotated font and its angle (GDI back end)
    int32_t rotatedFontAngle = 0;
    int32_t thickLineThreshold = kDefaultThickLineThreshold;
    double textScale = 1.0; // page-code font heights to the back end's font size
    double dashesLeft = kMaxDashesPerPage; // of this page's allowance
};

// A device with the state and table, text scale 1.0, reset.
std::unique_ptr<DrawDevice> NewDrawDevice(DrawBackEndState* state, const DrawOps* ops);

// Restores the per-page values and lets the back end release what it selected.
void ResetDrawDevice(DrawDevice* device);

// Whether a stroke of `count` dashes may be drawn dashed; when it may, they
// are taken from the page's allowance. False: draw it solid.
bool TakeDashes(DrawDevice* device, double count);

// Length of (dx, dy) and the two lengths a and b in units of length / n
// (of the whole length when n is 0); shared by the dashed-line operations.
void ScaleVector(int32_t dx, int32_t dy, int32_t n, double a, double b, double* aLength, double* bLength,
                 double* length);

// Slot 34 with absolute points: P0 = (v[0], v[1]), Pk = P0 + (v[2k], v[2k+1]).
void DrawElevenPointShape(DrawDevice* device, const int32_t* values, int32_t flag, int32_t dash, int32_t gap,
                          int32_t startPercent, int32_t endPercent);

// Additions on page-code numbers wrap as 32-bit integers do (damaged code may
// hold any values).
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace score
