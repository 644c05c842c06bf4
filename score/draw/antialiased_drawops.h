// The anti-aliased drawing back end: the 46 drawing operations on a
// platform::gfx::Graphics (cairo), with its state in a GdiState per device.
#pragma once

#include "platform/gfx/graphics.h"
#include "score/draw/drawdevice.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace score {

// Style bits that a face name's suffix selects.
inline constexpr int kStyleRegular = 0;
inline constexpr int kStyleBold = 1;
inline constexpr int kStyleItalic = 2;
inline constexpr int kStyleBoldItalic = 3;

// The longest path a font file looked up by face name may have.
inline constexpr size_t kMaxFontPath = 260;
// Copies of one character that slot 25 draws at most (damaged counts).
inline constexpr int32_t kMaxRepeatedChars = 1024;

class GdiState : public DrawBackEndState {
public:
    // Draws on `graphics`, which stays the creator's.
    explicit GdiState(platform::gfx::Graphics* graphics);
    ~GdiState() override;

    void StartPage() override;
    bool WorkExhausted() const override;

    void SetColor(platform::gfx::Argb color);
    // Text (Windows-1252 bytes) with the top-left of its cell at (x, y); moves the text point.
    void DrawText(DrawDevice* device, const char* text, double x, double y);
    void DrawText(DrawDevice* device, const char* text, size_t length, double x, double y);
    // Makes the face current at `height` page-code units (times the text scale).
    void SelectFont(const char* face, int style, double textScale, int32_t height, int32_t width, int32_t slant);

    // Where font files named after their face are looked for; the program's
    // data folder unless a test gives its own.
    void SetFontFolder(std::filesystem::path folder) { fontFolder_ = std::move(folder); }

    platform::gfx::Graphics* graphics;
    platform::gfx::Argb brushColor = platform::gfx::kOpaqueBlack;
    platform::gfx::Pen pen; // its colour always follows the brush
    std::shared_ptr<platform::gfx::Path> path;
    std::shared_ptr<platform::gfx::Path> savedPath;
    int32_t currentX = 0, currentY = 0;
    struct PrivateFont {
        std::string family;
        std::filesystem::path file;
    };
    std::vector<PrivateFont> privateFonts;
    std::array<platform::gfx::Matrix, 2> transforms;
    int depth = 0;
    platform::gfx::Font font;
    double baselineOffset = 0;
    double textPointX = 0, textPointY = 0;
    float textScaleX = 1, shear = 0, shearShift = 0;
    bool textTransform = false;
    char lastChar[2] = {};

private:
    platform::gfx::FontFaceRef FindPrivateFont(const std::string& family, int style) const;
    std::filesystem::path fontFolder_;
};

// The table of this back end.
extern const DrawOps GdiPlusDrawOps;

class MtdFile;

// Draws page `index` of `file` with this back end on `graphics`, whose page
// transform maps page-code units (twips from the page's corner) to the
// surface: the set-up a view or printer makes around one page. Returns the
// interpreter's result, or kPageCodeDamaged when there is no such page.
int DrawPageWithGdiPlus(const MtdFile& file, int index, platform::gfx::Graphics& graphics,
                        platform::gfx::Argb color = platform::gfx::kOpaqueBlack, bool shapesOff = false);

// Splits a trailing " Bold Italic", " Italic" or " Bold" off a face name.
int SplitFaceStyle(const std::string& face, std::string* family);

// Fitting of a dash pattern to a length: the dash and gap actually drawn so
// that the pattern begins with a dash and ends with one (`endWithDash`) or
// with a gap. False when the values allow no pattern.
bool FitDashes(double length, double dash, double gap, bool endWithDash, double* fittedDash, double* fittedGap);

} // namespace score
