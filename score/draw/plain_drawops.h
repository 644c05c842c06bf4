// The plain drawing back end: the 46 drawing operations on a device context,
// aliased, with thick straight lines drawn as exact rectangles. Pens,
// brushes, colour, path bracket, fonts and text position live in the device
// record and the context; the state below only holds the objects the back
// end made, so that they stay alive while selected.
#pragma once

#include "platform/gfx/dc.h"
#include "score/draw/drawdevice.h"

namespace score {

class MtdFile;

// Copies of one character that slot 25 draws at most (damaged counts).
inline constexpr int32_t kMaxGdiRepeatedChars = 1024;
// Texts this long or longer are drawn as a single question mark.
inline constexpr size_t kMaxGdiTextLength = 1048576;

class GdiDeviceState : public DrawBackEndState {
public:
    // Draws on `dc`, which stays the creator's.
    explicit GdiDeviceState(platform::gfx::DeviceContext* dc) : dc(dc) {}

    void ReleaseSelections(DrawDevice& device) override;
    // Two device pixels in logical units: 2 × window extent ÷ viewport extent.
    int32_t ThickLineThreshold() const override;
    void StartPage() override { dc->ResetWork(); }
    bool WorkExhausted() const override { return dc->WorkExhausted(); }

    platform::gfx::DeviceContext* dc;
    platform::gfx::PenHandle pen;     // the back end's pen while selected (flag bit 4)
    platform::gfx::BrushHandle brush; // the back end's brush (flag bit 3)
    platform::gfx::FontHandle ownFont;     // the surface's own font, once the back end selects one
    platform::gfx::FontHandle font;        // the back end's current font
    platform::gfx::FontHandle rotatedFont; // cached rotated copy of it
};

// The table of this back end.
extern const DrawOps GdiDrawOps;

// Maps page-code units (twips) to the context's device units: anisotropic,
// origins 0, 1440 logical units per inch of the device's resolution.
void MapTwipsToDevice(platform::gfx::DeviceContext& dc);

// Draws page `index` of `file` on `dc` with this back end, in the mapping
// the caller has set: the set-up a view or printer makes around one page
// (flat caps, mitred joins, stock black brush and pen, baseline text that
// moves the current position, transparent background), restored afterwards.
// Returns the interpreter's result, or kPageCodeDamaged without such a page.
int DrawPageWithGdi(const MtdFile& file, int index, platform::gfx::DeviceContext& dc,
                    platform::gfx::ColorRef color = platform::gfx::kBlack, bool shapesOff = false);

// The colour of CMYK percentages, shared by both back ends' conversion.
platform::gfx::ColorRef CmykToColorRef(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black);

} // namespace score
