// The printed title block (first printed page: title, names, publisher,
// copyright notice, distributor line) and the page header and footer of
// every printed page, drawn with plain text calls on a device context in
// twips; and the scale and placement of a score page on a printer page.
#pragma once

#include "platform/gfx/dc.h"

#include <cstdint>
#include <memory>
#include <string>

namespace score {

class MtdFile;

// What the print path tells the header of one page.
struct PageHeaderInfo {
    int32_t copyNumber = 0; // 0: none
    int32_t kind = 0;       // 0 no copy label, 3 student's copy, 4 judge's copy, other: a numbered copy
    int32_t copyTotal = 0;  // 0: none
    uint8_t judgeLabel = 0; // with kind 4: the large diagonal label
    uint8_t titleLine = 0;  // print the part and title line
    uint16_t titleLineOffset = 0; // twips below the top of the page
};

// The program's resource module as far as these texts go: the string of an
// id (UTF-8), nullptr when there is none.
using StringResources = const char* (*)(unsigned id);

// The distributor's short name when the piece names none, and the short
// site text of every page footer.
inline constexpr const char* kDistributorText = "Velmora Music";
inline constexpr const char* kFooterSiteText = "velmora.example";

// Buffer limits of the texts (longer values are cut).
inline constexpr size_t kMaxRowText = 127;
inline constexpr size_t kMaxNoticePattern = 511;
inline constexpr size_t kMaxLabelText = 31;

inline constexpr int kTitleStyleRegular = 0;
inline constexpr int kTitleStyleBold = 1;
inline constexpr int kTitleStyleItalic = 2;
inline constexpr int kTitleStyleBoldItalic = 3;

// The fonts of one drawing call: "Times New Roman" in four styles; a
// request for the style and size already current does nothing. The font
// selected before the first request is selected again at the end.
class PrintFontCache {
public:
    explicit PrintFontCache(platform::gfx::DeviceContext& dc) : dc_(dc) {}
    ~PrintFontCache();
    PrintFontCache(const PrintFontCache&) = delete;
    PrintFontCache& operator=(const PrintFontCache&) = delete;

    void Select(int style, int32_t size);

private:
    platform::gfx::DeviceContext& dc_;
    int style_ = 4; // matches no style: the first request creates a font
    int32_t size_ = 0;
    platform::gfx::FontHandle original_;
    bool selected_ = false;
};

// Next y of an absolute row: scaled to pages shorter than 15307 twips, and
// never closer than 280 twips to the previous line.
int32_t TitleBlockY(int32_t previousY, int32_t wantedY, int32_t pageHeight);

// One line of a name list (one name a line), upper case, "surname, given"
// turned round, with the label of `labelId` (0: none) in front. Returns
// where the rest of the list continues, or nullptr.
const char* FormatNameList(const char* list, std::string* out, StringResources resources, unsigned labelId);

// The copyright notice: the "Ilic" pattern or the standard one, its one
// "%s" replaced by the rights holder. nullptr when the pattern is empty.
std::unique_ptr<std::string> BuildCopyrightNotice(const MtdFile& document, StringResources resources);

// The distributor's short name ("Ipop", else kDistributorText): up to the
// first blank, a leading "www." dropped.
std::string GetDistributorName(const MtdFile& document, StringResources resources);

// A label and a text on one line, the label in the regular style: centred
// on x, or ending at x. Nothing without a label.
void DrawLabelledText(platform::gfx::DeviceContext& dc, StringResources resources, const std::string& text,
                      int32_t x, int32_t y, int32_t size, bool centred, unsigned labelId, int style,
                      PrintFontCache& fonts, const char* labelText);

// The distributor's mark: one character of the score's first font.
void DrawMarkGlyph(const MtdFile& document, platform::gfx::DeviceContext& dc, int32_t x, int32_t y, int32_t size);

// The title block of the first printed page, in the caller's twips mapping
// (y growing downward). The page extent comes from `measuring` when given.
void DrawTitleBlock(const MtdFile& document, platform::gfx::DeviceContext& dc, StringResources resources,
                    const platform::gfx::DeviceContext* measuring);

// Footer, part and title line, licensee, copy label and diagonal label of
// one page. Without a printer context the twips mapping is set here.
void DrawPageHeader(const MtdFile& document, platform::gfx::DeviceContext& dc, StringResources resources,
                    const platform::gfx::DeviceContext* printer, const PageHeaderInfo& info);

// Printing to a PDF file, at `dpi` printer dots per inch: the cover page
// with the title block (only for a piece with a title; false otherwise) and
// the header of the page being drawn.
bool PrintTitlePage(const MtdFile& document, platform::gfx::Surface& pdf, int dpi, StringResources resources);
void PrintPageHeader(const MtdFile& document, platform::gfx::Surface& pdf, int dpi, StringResources resources,
                     const PageHeaderInfo& info);

// How a score page is scaled and placed on a printer page.
struct PrintScale {
    int32_t offsetX = 0, offsetY = 0; // twips, printable extent minus scaled page
    int32_t numerator = 1, denominator = 1;
    int32_t printerOffsetX = 0, printerOffsetY = 0; // device units, negative
};
// `mode` 1 also fits the width with the page's margins, 2 fits nothing
// beyond the printable area; `force` scales to the printable area even
// when the page fits.
PrintScale GetPrintScale(const MtdFile& document, const platform::gfx::DeviceContext& printer, int mode, bool force);
bool IsPageRotated(const MtdFile& document, const platform::gfx::DeviceContext& printer);

// Unit conversions of the print path.
int32_t MillimetresToTwips(int32_t millimetres);
int32_t PixelsToTwips(int32_t pixels, int32_t dpi);
// HORZSIZE and VERTSIZE in twips.
platform::gfx::Size PhysicalPageExtent(const platform::gfx::DeviceContext& dc);
// PHYSICALOFFSETX in twips, at least 360.
int32_t LeftPrintMargin(const platform::gfx::DeviceContext& dc);

} // namespace score
