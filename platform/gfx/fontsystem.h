// Fonts for the drawing layer: fontconfig finds families, FreeType reads the
// files, cairo draws them. Faces are loaded once per process and shared
// between threads (the page-image worker draws while the window paints);
// every entry point here is safe to call from any thread.
#pragma once

#include "platform/cp1252.h"

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::gfx {

enum FontStyle : int { kFontRegular = 0, kFontBold = 1, kFontItalic = 2, kFontBoldItalic = 3 };

// One loaded face, immutable once made.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    cairo_font_face_t* Native() const { return native_; }
    const std::string& Family() const { return family_; }
    const std::filesystem::path& File() const { return file_; }
    // A symbol-charset face: its 8-bit codes go through its symbol map.
    bool IsSymbol() const { return symbol_; }
    // Cell ascent and line spacing as fractions of the em.
    double AscentRatio() const { return ascent_; }
    double DescentRatio() const { return descent_; }
    double LineSpacingRatio() const { return lineSpacing_; }

    // Glyph of an 8-bit code: the symbol map for symbol faces, else the
    // Windows-1252 character. 0 (the missing glyph) when the face has none.
    uint32_t GlyphForCode(uint8_t code) const { return byCode_[code]; }
    // Glyph of a character of Windows-1252 or one of the few typographic
    // characters page text uses beyond it (breve, caron, fi, fl, ...).
    uint32_t GlyphForUnicode(char32_t c) const;
    // The character a glyph of a symbol face stands for, from the face's own
    // Unicode map; 0 when it has none.
    char32_t TextOfGlyph(uint32_t glyph) const;

private:
    friend class FontLoader;
    FontFace() = default;

    cairo_font_face_t* native_ = nullptr;
    std::string family_;
    std::filesystem::path file_;
    bool symbol_ = false;
    double ascent_ = 0.8, descent_ = 0.2, lineSpacing_ = 1.0;
    uint32_t byCode_[256] = {};
    uint32_t extra_[16] = {};
    std::vector<std::pair<uint32_t, char32_t>> glyphText_; // symbol faces, by glyph
};

using FontFaceRef = std::shared_ptr<const FontFace>;

// A face at a size: `emSize` page units per em.
struct Font {
    FontFaceRef face;
    double emSize = 0;
};

// The characters that stand in for codes 20 to 31 of page text.
inline constexpr char32_t kLowCodeCharacters[12] = {0x02D8, 0x02C7, 0x02D9, 0x0131, 0x2044, 0x02DD,
                                                     0x0141, 0x0142, 0x02DB, 0x02DA, 0xFB01, 0xFB02};
using platform::Cp1252ToUnicode;
using platform::UnicodeToCp1252;

// Shows a run of glyphs of `face`. A symbol face's glyphs carry their text
// (or, without one, an empty text), so that text taken from a PDF holds no
// replacement characters.
void ShowGlyphRun(cairo_t* cr, const FontFace& face, const cairo_glyph_t* glyphs, int count);

// The face of a font file (first face of a collection unless `index`);
// `style` asks for synthetic bold or slant. nullptr when unreadable.
FontFaceRef LoadFontFile(const std::filesystem::path& file, int index = 0, int syntheticStyle = kFontRegular);

// The installed face of exactly this family (no look-alike substitutes), in
// the style asked for, synthesised when the family lacks it. nullptr when the
// family is not installed.
FontFaceRef FindFontFamily(const std::string& family, int style = kFontRegular);
bool FontFamilyExists(const std::string& family);
// The face fontconfig's rules put in place of a family the system lacks (a
// face with the same metrics where one is configured), in the style asked
// for; the family itself when installed.
FontFaceRef FindFontSubstitute(const std::string& family, int style = kFontRegular);
// Whatever face fontconfig gives for a generic name ("monospace", "serif").
FontFaceRef FindGenericFont(const std::string& generic);

// The family name FreeType reads from a font file; empty when unreadable.
std::string ReadFontFamily(const std::filesystem::path& file);

// Fonts made available to this process only (the program's own fonts, fonts
// in its data folders). Removal rebuilds fontconfig's application set.
bool AddApplicationFont(const std::filesystem::path& file);
bool RemoveApplicationFont(const std::filesystem::path& file);
bool AddApplicationFontDirectory(const std::filesystem::path& folder);
void ClearApplicationFonts();

} // namespace platform::gfx
