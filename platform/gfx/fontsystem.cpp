/*
 * Loads font faces once per process and hands them out as shared, immutable FontFace objects,
 * whichever route found them. Every public entry point takes the single FontState lock. It then
 * either reads a file directly or asks fontconfig for a file and index (family, substitute and
 * generic lookups) before FontLoader::Load, which caches faces by file, index and synthetic style.
 * Family and substitute lookups remember fontconfig's answer per lower-cased family and style.
 * Adding, removing or clearing application fonts clears those two maps but leaves loaded faces in
 * place; ShowGlyphRun draws a face's glyphs and attaches text to symbol-face runs.
 */
#include "platform/gfx/fontsystem.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/ascii_text.h"

namespace platform::gfx {
namespace fs = std::filesystem;

namespace {



// Lowers only ASCII letters, so family names that differ just in ASCII case share one cache key;
// other bytes pass through unchanged.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = ascii::ToLower(c);
    return s;
}

// Everything below is guarded by one lock: FreeType's library object and
// fontconfig's application set are not safe to change from two threads.
struct FontState {
    // Each public entry point takes this lock before touching FreeType, fontconfig or any field
    // below.
    std::mutex mutex;
    // Created lazily by Library; it stays null while FT_Init_FreeType fails, so a later call tries
    // again.
    FT_Library library = nullptr;
    // A file loaded plain and with each synthetic style gets separate entries, each with its own
    // cairo face.
    std::map<std::tuple<std::string, int, int>, FontFaceRef> faces;
    // family (lower case) + style -> file, index, synthetic style; cleared when fonts change
    std::map<std::pair<std::string, int>, std::tuple<std::string, int, int>> families;
    std::map<std::pair<std::string, int>, std::tuple<std::string, int, int>> substitutes; // same, fontconfig's choice
    // These two lists follow what was handed to fontconfig: RemoveApplicationFont erases a file by
    // equal path, and ClearApplicationFonts empties both.
    std::vector<fs::path> applicationFonts;
    std::vector<fs::path> applicationFolders;
    std::vector<FT_Face> syntheticFaces; // behind the synthetic variants' cairo faces
};

FontState& State()
{
    static FontState* state = new FontState; // lives for the process: faces may be in use at exit
    return *state;
}

FT_Library Library(FontState& state)
{
    // On failure the handle is reset to null whatever FreeType left in it, so callers see null and
    // return nullptr.
    if (!state.library && FT_Init_FreeType(&state.library) != 0)
        state.library = nullptr;
    return state.library;
}

FcConfig* Config()
{
    // Calling FcInit on every use lets any entry point be the first to use fontconfig.
    FcInit();
    return FcConfigGetCurrent();
}

} // namespace

FontFace::~FontFace()
{
    // Releases only this face's cairo reference; a synthetic variant's FreeType face stays in
    // FontState::syntheticFaces.
    if (native_)
        cairo_font_face_destroy(native_);
}

uint32_t FontFace::GlyphForUnicode(char32_t c) const
{
    for (int i = 0; i < 12; ++i)
        if (kLowCodeCharacters[i] == c)
            return extra_[i];
    // Any other character goes through its Windows-1252 byte; a negative result, meaning no such
    // byte, yields the missing glyph 0.
    int code = UnicodeToCp1252(c);
    return code < 0 ? 0 : byCode_[code];
}

char32_t FontFace::TextOfGlyph(uint32_t glyph) const
{
    // glyphText_ is sorted by glyph and then by character, so searching with character 0 lands on
    // the first pair of that glyph. With pairs (5,'A'), (5,'a'), (7,'B'), glyph 5 gives 'A' and
    // glyph 6 gives 0.
    auto found = std::lower_bound(glyphText_.begin(), glyphText_.end(), std::make_pair(glyph, char32_t{0}));
    return found != glyphText_.end() && found->first == glyph ? found->second : 0;
}

namespace {

void AppendUtf8(std::string& out, char32_t c)
{
    // Encodes by value range: one byte below 0x80, two below 0x800, three below 0x10000, else
    // four. For example, U+00E9 gives 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void ShowGlyphRun(cairo_t* cr, const FontFace& face, const cairo_glyph_t* glyphs, int count)
{
    // Non-symbol faces, and runs with a zero or negative count, are drawn without text.
    if (!face.IsSymbol() || count <= 0) {
        cairo_show_glyphs(cr, glyphs, count);
        return;
    }
    std::string text;
    // There is one cluster per glyph, each tying its glyph to however many UTF-8 bytes it
    // produced, possibly zero.
    std::vector<cairo_text_cluster_t> clusters(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t before = text.size();
        // Control characters and unmapped glyphs (0) add no bytes. Glyphs with texts 'A' and 0
        // give the text "A" with clusters {1,1} and {0,1}.
        if (char32_t c = face.TextOfGlyph(static_cast<uint32_t>(glyphs[i].index)); c >= 0x20 && c <= 0x10FFFF)
            AppendUtf8(text, c);
        clusters[static_cast<size_t>(i)] = {static_cast<int>(text.size() - before), 1};
    }
    // Flags 0 mean the clusters run forward in glyph order, which is the order they were built in.
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs, count, clusters.data(), count,
                           cairo_text_cluster_flags_t(0));
}

// Only FontLoader, as FontFace's friend, constructs and fills a FontFace.
class FontLoader {
public:
    // Caller holds the state's lock.
    static FontFaceRef Load(FontState& state, const fs::path& file, int index, int synthetic)
    {
        // A hit returns the shared face without touching FreeType; a failed open below caches
        // nothing, so a later call tries the file again.
        auto key = std::make_tuple(file.string(), index, synthetic);
        if (auto it = state.faces.find(key); it != state.faces.end())
            return it->second;
        FT_Library library = Library(state);
        if (!library)
            return nullptr;
        FT_Face ft = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &ft) != 0 || !ft)
            return nullptr;
        std::shared_ptr<FontFace> face(new FontFace);
        face->file_ = file;
        face->family_ = ft->family_name ? ft->family_name : "";
        // Fonts that report no units per em are measured against 2048.
        double em = ft->units_per_EM > 0 ? ft->units_per_EM : 2048.0;
        double ascent = ft->ascender, descent = -static_cast<double>(ft->descender);
        // The OS/2 Windows ascent and descent replace FreeType's ascender and negated descender
        // when the table exists, its version is not 0xFFFF and the two sum above zero.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF
            && os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        // With no usable metrics at all, the em is split 80/20.
        if (ascent + descent <= 0) {
            ascent = em * 0.8;
            descent = em * 0.2;
        }
        // For example, usWinAscent 1854 and usWinDescent 434 on a 2048 em give ascent 0.905,
        // descent 0.212 and line spacing 1.117.
        face->ascent_ = ascent / em;
        face->descent_ = descent / em;
        face->lineSpacing_ = (ascent + descent) / em;
        // Selection succeeds only when the font has a symbol charmap, and that decides whether
        // byCode_ follows the symbol map or Windows-1252.
        face->symbol_ = FT_Select_Charmap(ft, FT_ENCODING_MS_SYMBOL) == 0;
        if (face->symbol_) {
            for (int c = 0; c < 256; ++c) {
                // The slot 0xF000 + c is tried first, then c itself.
                FT_UInt g = FT_Get_Char_Index(ft, 0xF000 + c);
                face->byCode_[c] = g ? g : FT_Get_Char_Index(ft, c);
            }
            // The Apple Roman map, when present, fills only the codes that are still missing.
            if (FT_Select_Charmap(ft, FT_ENCODING_APPLE_ROMAN) == 0)
                for (int c = 0; c < 256; ++c)
                    if (!face->byCode_[c])
                        face->byCode_[c] = FT_Get_Char_Index(ft, c);
            if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0) {
                FT_UInt glyph = 0;
                // Collects the Unicode mappings, at most 65536 pairs; the walk ends when FreeType
                // reports glyph 0.
                for (FT_ULong c = FT_Get_First_Char(ft, &glyph); glyph != 0 && face->glyphText_.size() < 65536;
                     c = FT_Get_Next_Char(ft, c, &glyph))
                    face->glyphText_.emplace_back(glyph, static_cast<char32_t>(c));
                // TextOfGlyph's binary search needs this sort.
                std::sort(face->glyphText_.begin(), face->glyphText_.end());
            }
        } else {
            // Each Windows-1252 byte is looked up through its Unicode character, for example byte
            // 0x80 through U+20AC.
            FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
            for (int c = 0; c < 256; ++c)
                face->byCode_[c] = FT_Get_Char_Index(ft, Cp1252ToUnicode(static_cast<uint8_t>(c)));
            for (int i = 0; i < 12; ++i)
                face->extra_[i] = FT_Get_Char_Index(ft, kLowCodeCharacters[i]);
        }
        // A plain face's FreeType handle only serves for reading metrics and maps, because cairo
        // reopens the file from a pattern; a synthetic variant keeps its handle for cairo.
        if (synthetic == 0)
            FT_Done_Face(ft);

        // cairo opens a plain face itself through a pattern and keeps its own
        // locked FreeType face, so drawing needs none of our locks. cairo
        // shares one face among equal patterns, though, and synthesis is set on
        // the face: a synthetic bold or italic variant gets a FreeType face of
        // its own (kept for the life of the process), so it never changes the
        // plain one.
        cairo_font_face_t* native = nullptr;
        if (synthetic == 0) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
            FcPatternAddInteger(pattern, FC_INDEX, index);
            native = cairo_ft_font_face_create_for_pattern(pattern);
            FcPatternDestroy(pattern);
        } else {
            // This handle is stored in the state instead of being closed, because cairo draws from
            // it.
            state.syntheticFaces.push_back(ft);
            native = cairo_ft_font_face_create_for_ft_face(ft, 0);
        }
        // A failed cairo face caches nothing and gives nullptr.
        if (!native || cairo_font_face_status(native) != CAIRO_STATUS_SUCCESS) {
            if (native)
                cairo_font_face_destroy(native);
            return nullptr;
        }
        // Synthesis is set here, before the face is cached and shared, so a shared face never
        // changes afterwards. For example, synthetic 3 sets both bold and oblique.
        unsigned flags = 0;
        if (synthetic & kFontBold)
            flags |= CAIRO_FT_SYNTHESIZE_BOLD;
        if (synthetic & kFontItalic)
            flags |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
        if (flags)
            cairo_ft_font_face_set_synthesize(native, flags);
        face->native_ = native;
        // The lock has been held since the find above, so the key is still absent and emplace
        // inserts.
        state.faces.emplace(key, face);
        return face;
    }
};

FontFaceRef LoadFontFile(const fs::path& file, int index, int syntheticStyle)
{
    // Empty paths and negative indices are refused before the lock is taken. Style bits beyond
    // bold and italic are masked off so they never split the cache.
    if (file.empty() || index < 0)
        return nullptr;
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    return FontLoader::Load(state, file, index, syntheticStyle & kFontBoldItalic);
}

namespace {

// Caller holds the lock. Finds the best face of an installed family; unless
// `substitute`, refuses fontconfig's substitutes for other families.
bool MatchFamily(const std::string& family, int style, bool substitute, std::tuple<std::string, int, int>* found)
{
    // Builds a request for the family at regular or bold weight and roman or italic slant, then
    // applies configuration and default substitutions before asking for the best match.
    FcConfig* config = Config();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    // With substitute set, any match counts. Otherwise one of the match's family names must equal
    // the request ignoring ASCII case, so fontconfig's fallback to another family is refused.
    bool same = substitute;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (ascii::EqualsNoCase(reinterpret_cast<const char*>(name), family))
            same = true;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    // A match without a file counts as no match, even for substitutes.
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // fontconfig's own rules may already have marked the match for
        // synthesis (emboldening, a shear matrix) and reported the asked
        // weight or slant: those count as synthetic too.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        FcMatrix* matrix = nullptr;
        const bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
        int synthetic = 0;
        // Bold is synthetic when the match is lighter than demibold or marked for emboldening;
        // italic is synthetic when the match is roman or sheared. Asking bold italic of a family
        // with only a regular face gives synthetic 3.
        if ((style & kFontBold) && (weight < FC_WEIGHT_DEMIBOLD || embolden))
            synthetic |= kFontBold;
        if ((style & kFontItalic) && (slant == FC_SLANT_ROMAN || sheared))
            synthetic |= kFontItalic;
        *found = {reinterpret_cast<const char*>(file), index, synthetic};
    } else {
        same = false;
    }
    FcPatternDestroy(match);
    return same;
}

} // namespace

namespace {

FontFaceRef FindFamilyOrSubstitute(const std::string& family, int style, bool substitute)
{
    if (family.empty())
        return nullptr;
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    // Exact-family and substitute lookups keep separate caches because one key can resolve
    // differently: a missing family fails the exact lookup but may have a substitute.
    auto& cache = substitute ? state.substitutes : state.families;
    // The family is lower-cased and the style masked to its bold and italic bits, so equal
    // requests share an entry.
    auto key = std::make_pair(LowerAscii(family), style & kFontBoldItalic);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Misses are not remembered: fonts may be added to fontconfig by
        // other parts of the program at any time.
        std::tuple<std::string, int, int> found{"", 0, 0};
        if (!MatchFamily(family, style & kFontBoldItalic, substitute, &found))
            return nullptr;
        it = cache.emplace(key, found).first;
    }
    const auto& [file, index, synthetic] = it->second;
    if (file.empty())
        return nullptr;
    // The cached triple leads into the face cache, so repeated lookups load the file once.
    return FontLoader::Load(state, file, index, synthetic);
}

} // namespace

FontFaceRef FindFontFamily(const std::string& family, int style)
{
    return FindFamilyOrSubstitute(family, style, false);
}

FontFaceRef FindFontSubstitute(const std::string& family, int style)
{
    return FindFamilyOrSubstitute(family, style, true);
}

FontFaceRef FindGenericFont(const std::string& generic)
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    FcConfig* config = Config();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FontFaceRef face;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = FontLoader::Load(state, reinterpret_cast<const char*>(file), index, 0);
    }
    FcPatternDestroy(match);
    return face;
}

bool FontFamilyExists(const std::string& family)
{
    // Lists installed fonts whose family matches instead of taking a best match, so fontconfig
    // cannot answer with another family.
    if (family.empty())
        return false;
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    bool exists = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return exists;
}

// Opens only face 0 to read its family name and closes it; the face cache is untouched.
std::string ReadFontFamily(const fs::path& file)
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    FT_Library library = Library(state);
    FT_Face ft = nullptr;
    if (!library || FT_New_Face(library, file.c_str(), 0, &ft) != 0 || !ft)
        return {};
    std::string family = ft->family_name ? ft->family_name : "";
    FT_Done_Face(ft);
    return family;
}

namespace {

// Caller holds the lock.
void FontsChanged(FontState& state)
{
    // Only the lookup caches are cleared. Loaded faces stay cached and held by their users, since
    // file, index and style still identify them.
    state.families.clear();
    state.substitutes.clear();
}

} // namespace

bool AddApplicationFont(const fs::path& file)
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    // On failure nothing is recorded and the caches are kept.
    if (!FcConfigAppFontAddFile(Config(), reinterpret_cast<const FcChar8*>(file.c_str())))
        return false;
    state.applicationFonts.push_back(file);
    FontsChanged(state);
    return true;
}

bool AddApplicationFontDirectory(const fs::path& folder)
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    if (!FcConfigAppFontAddDir(Config(), reinterpret_cast<const FcChar8*>(folder.c_str())))
        return false;
    state.applicationFolders.push_back(folder);
    FontsChanged(state);
    return true;
}

bool RemoveApplicationFont(const fs::path& file)
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    FcConfig* config = Config();
    // fontconfig cannot drop one application font: rebuild the set from
    // every file in it (fonts other parts of the program added included).
    std::vector<std::string> files;
    bool found = false;
    // Collects each other application font file once, since a collection file appears once per
    // face, and notes whether the given file appears at all.
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &name) != FcResultMatch)
                continue;
            std::string path = reinterpret_cast<const char*>(name);
            // Paths are compared lexically as fs::path values, without resolving the file.
            if (fs::path(path) == file) {
                found = true;
                continue;
            }
            if (std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        }
    }
    // When the file is not in the set, fontconfig is left untouched.
    if (!found)
        return false;
    // Fonts that came in through a folder are added back as single files, since the set records
    // only files.
    FcConfigAppFontClear(config);
    for (const std::string& f : files)
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
    std::erase(state.applicationFonts, file);
    FontsChanged(state);
    return true;
}

void ClearApplicationFonts()
{
    FontState& state = State();
    std::lock_guard lock(state.mutex);
    // Clears both lists and fontconfig's whole application set, including fonts that other parts
    // of the program added.
    state.applicationFonts.clear();
    state.applicationFolders.clear();
    FcConfigAppFontClear(Config());
    FontsChanged(state);
}

} // namespace platform::gfx
