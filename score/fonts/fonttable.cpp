// Font descriptions from the score file's font records, and face usability
// through fontconfig.
#include "score/fonts/fonttable.h"

#include "platform/ascii_text.h"
#include "platform/cp1252.h"
#include "platform/gfx/fontsystem.h"

#include "platform/environment.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>

namespace score {

namespace fs = std::filesystem;

namespace {

// Maps one PostScript face name to the face used in its place.
struct FaceSubstitution {
    const char* postScript;
    const char* windows;
};

// SubstitutePostScriptFace searches this table without regard to case and takes the first entry
// that matches.
constexpr FaceSubstitution kFaceSubstitutions[] = {
    {"Helvetica", "Arial"},
    {"Helvetica-Bold", "Arial Bold"},
    {"Helvetica-Oblique", "Arial Italic"},
    {"Helvetica-BoldOblique", "Arial Bold Italic"},
    {"Symbol", "Symbol"},
    {"Times-Roman", "Times New Roman"},
    {"Times-Bold", "Times New Roman Bold"},
    {"Times-Italic", "Times New Roman Italic"},
    {"Times-BoldItalic", "Times New Roman Bold Italic"},
    {"NewCenturySchlbk-Roman", "Century Schoolbook"},
    {"NewCenturySchlbk-Bold", "Century Schoolbook Bold"},
    {"NewCenturySchlbk-Italic", "Century Schoolbook Italic"},
    {"NewCenturySchlbk-BoldItalic", "Century Schoolbook Bold Italic"},
    {"Palatino-Roman", "Book Antiqua"},
    {"Palatino-Bold", "Book Antiqua Bold"},
    {"Palatino-Italic", "Book Antiqua Italic"},
    {"Palatino-BoldItalic", "Book Antiqua Bold Italic"},
    {"ZapfDingbats", "Monotype Sorts"},
    {"QRbexon", "Qrbexon"},
};

// Forwards both tests to the free functions; SystemFontAvailability hands out one static instance
// of it.
class SystemFonts final : public FontAvailability {
public:
    bool IsUsable(const char* face) override { return IsFontUsable(face); }
    bool AddInstalled(const char* face) override { return AddInstalledFont(face); }
};

// Cuts the face to kMaxFaceLength (31) bytes and always terminates it inside the 32-byte array; a
// 40-byte name keeps only its first 31 bytes.
void SetFace(FontDescription& description, std::string_view face)
{
    size_t n = std::min<size_t>(face.size(), kMaxFaceLength);
    std::memcpy(description.lfFaceName, face.data(), n);
    description.lfFaceName[n] = '\0';
}

// TrueType stores integers big-endian.
uint16_t LoadBigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t LoadBigEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
        | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Reads exactly `count` bytes at `offset`, inside a file of `fileSize` bytes.
bool ReadAt(std::ifstream& in, uint64_t fileSize, uint64_t offset, void* buffer, size_t count)
{
    // The subtraction form cannot overflow the way offset + count could near the 64-bit limit.
    if (offset > fileSize || count > fileSize - offset)
        return false;
    // A short earlier read leaves eof or fail set, and seekg would then fail, so the state is
    // cleared before every seek.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return in.gcount() == static_cast<std::streamsize>(count);
}

} // namespace

FontAvailability& SystemFontAvailability()
{
    static SystemFonts fonts;
    return fonts;
}

uint8_t CharsetFromCode(uint8_t charsetByte)
{
    // Only the low six bits count, so the test and missing flags do not change the result: 0x45
    // and 0x05 both give kSymbolCharset.
    switch (charsetByte & kCharsetCodeMask) {
    case 1:
    case 37:
        return kMacCharset;
    case 4:
    case 5:
    case 6:
    case 16:
    case 17:
    case 18:
    case 31:
        return kSymbolCharset;
    case 33:
        return kOemCharset;
    case 34:
        return kDefaultCharset;
    default:
        return kAnsiCharset;
    }
}

uint8_t PitchAndFamilyFromBits(uint8_t bits)
{
    static constexpr uint8_t kFamilies[8] = {0, kFamilyRoman, kFamilyRoman, kFamilySwiss,
                                             kFamilyDecorative, kFamilyDecorative, kFamilyScript, 0};
    // Bits 0-2 index the family table, bit 3 adds fixed pitch, and bit 7 forces modern; for
    // example, 0x0B gives kFamilySwiss | kFixedPitch = 0x21.
    uint8_t family = (bits & 0x80) ? kFamilyModern : kFamilies[bits & 0x07];
    if (bits & 0x08)
        family |= kFixedPitch;
    return family;
}

const char* SubstitutePostScriptFace(const char* face)
{
    // A null face comes back as null.
    if (!face)
        return face;
    for (const auto& entry : kFaceSubstitutions)
        if (platform::ascii::EqualsNoCase(face, entry.postScript))
            return entry.windows;
    return face;
}

int BuildFontDescriptions(FontTable& table, std::vector<FontDescription>& out, FontAvailability& fonts)
{
    // Records without a name, and names without a record, are ignored.
    size_t count = std::min(table.records.size(), table.names.size());
    std::vector<FontDescription> fresh;
    // The descriptions are built in `fresh` and swapped in at the end, so `out` stays as it was
    // when allocation fails.
    try {
        fresh.resize(count);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    for (size_t i = 0; i < count; ++i) {
        FontRecord& record = table.records[i];
        FontDescription& description = fresh[i];
        uint8_t code = record.charset & kCharsetCodeMask;
        description.lfCharSet = CharsetFromCode(code);
        description.lfPitchAndFamily = PitchAndFamilyFromBits(record.pitchAndFamily);
        const std::string& name = table.names[i];
        // Codes 5 and 6 are tested now. When the face can be used, the record keeps only its code
        // and both flag bits are cleared. Otherwise code 6 becomes kReplacedNotationFont, which is
        // 0xC6, code 6 with both flag bits set, while code 5 keeps its byte. The face then falls
        // back to entry 0's face, or to kNotationFace for entry 0 itself.
        if (code == 5 || code == 6) {
            if (fonts.IsUsable(name.c_str()) || fonts.AddInstalled(name.c_str())) {
                SetFace(description, name);
                record.charset = code;
            } else {
                if (code == 6)
                    record.charset = kReplacedNotationFont;
                SetFace(description, i > 0 ? std::string_view(fresh[0].lfFaceName) : std::string_view(kNotationFace));
            }
        } else if (i > 0) {
            SetFace(description, SubstitutePostScriptFace(name.c_str()));
        } else {
            SetFace(description, name);
        }
    }
    out.swap(fresh);
    return 0;
}

int NextMissingFont(FontTable& table, const std::vector<FontDescription>& descriptions, std::string* face, int after,
                    FontAvailability& fonts)
{
    int count = static_cast<int>(std::min({table.records.size(), table.names.size(), descriptions.size()}));
    // Clamping to 0 means any `after` below 0 starts the scan at the first record.
    for (int i = std::max(after + 1, 0); i < count; ++i) {
        uint8_t& charset = table.records[static_cast<size_t>(i)].charset;
        // Records with neither flag bit are never reported.
        if (!(charset & (kFontToTest | kFontMissing)))
            continue;
        const char* described = descriptions[static_cast<size_t>(i)].lfFaceName;
        // A replaced notation font is reported every time, with the name from the file rather than
        // the substituted face, and it is not tested again.
        if (charset == kReplacedNotationFont) {
            if (face)
                *face = table.names[static_cast<size_t>(i)];
            return i;
        }
        // A record marked for testing is tested once. If usable, its test flag is cleared so later
        // calls skip it; if not, it is marked missing and reported. Later calls then report it
        // without testing again.
        if (!(charset & kFontMissing)) {
            if (fonts.IsUsable(described) || fonts.AddInstalled(described)) {
                charset &= static_cast<uint8_t>(~kFontToTest);
                continue;
            }
            charset |= kFontMissing;
        }
        if (face)
            *face = described;
        return i;
    }
    return -1;
}

bool IsFontUsable(const char* face)
{
    if (!face || !*face)
        return false;
    // Face names in the file are Windows-1252, and fontconfig expects UTF-8.
    std::string family = platform::Cp1252ToUtf8(face);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig needs both substitution steps on the pattern before FcFontMatch can return a
    // meaningful best match.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    // fontconfig always offers some font: only one of the asked family counts,
    // and like a TrueType request it must be an outline font.
    bool usable = false;
    FcChar8* matched = nullptr;
    // A match can list several family names, and any one equal to the request counts.
    for (int i = 0; !usable && FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i)
        usable = platform::ascii::EqualsNoCase(reinterpret_cast<const char*>(matched), family);
    FcBool outline = FcFalse;
    // A match that does not state FC_OUTLINE is left usable; only an explicit false rejects it.
    if (usable && FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
        usable = false;
    FcPatternDestroy(match);
    return usable;
}

bool AddFontAndNotify(const fs::path& path)
{
    if (path.empty())
        return false;
    // Through the font system, so the page-image worker's look-ups share its lock.
    return platform::gfx::AddApplicationFont(path);
}

bool AddInstalledFont(const char* face)
{
    if (!face || !*face)
        return false;
    const auto& environment = platform::Environment::Current();
    fs::path found;
    // The program's data fonts folder is searched before the user's fonts folder.
    if (!FindFontFile(environment.DataHome() / kProductDataFolder / kFontsFolder, face, &found)
        && !FindFontFile(environment.Fonts(), face, &found))
        return false;
    return AddFontAndNotify(found);
}

bool FindFontFile(const fs::path& folder, const char* face, fs::path* found)
{
    if (!face || !*face)
        return false;
    std::error_code ec;
    std::vector<fs::path> candidates;
    // Only the folder itself is listed, and any error simply ends the listing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // The extension test ignores case, so ".TTF" files count as well.
        if (platform::ascii::EqualsNoCase(path.extension().string(), ".ttf") && it->is_regular_file(ec))
            candidates.push_back(path);
    }
    // Sorting makes the choice repeatable when several files have the same family: the first path
    // in sorted order wins.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& path : candidates) {
        if (platform::ascii::EqualsNoCase(ReadTrueTypeFamilyName(path), face)) {
            if (found)
                *found = path;
            return true;
        }
    }
    return false;
}

std::string ReadTrueTypeFamilyName(const fs::path& path)
{
    std::error_code ec;
    // The size bounds every ReadAt below, so offsets in a damaged file cannot read past its end.
    uint64_t fileSize = fs::file_size(path, ec);
    if (ec)
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};

    uint8_t offsetTable[12];
    // 0x00010000 is the sfnt version of TrueType outline fonts; other versions, such as CFF-based
    // OpenType, give an empty name.
    if (!ReadAt(in, fileSize, 0, offsetTable, sizeof offsetTable) || LoadBigEndian32(offsetTable) != 0x00010000)
        return {};
    uint16_t tableCount = LoadBigEndian16(offsetTable + 4);
    uint64_t nameOffset = 0;
    bool haveName = false;
    // Table directory entries are 16 bytes each, starting at byte 12, with the tag in bytes 0-3
    // and the table offset in bytes 8-11.
    for (uint16_t i = 0; i < tableCount && !haveName; ++i) {
        uint8_t entry[16];
        if (!ReadAt(in, fileSize, 12 + uint64_t{i} * 16, entry, sizeof entry))
            return {};
        if (std::memcmp(entry, "name", 4) == 0) {
            nameOffset = LoadBigEndian32(entry + 8);
            haveName = true;
        }
    }
    if (!haveName)
        return {};

    uint8_t header[6];
    if (!ReadAt(in, fileSize, nameOffset, header, sizeof header))
        return {};
    uint16_t recordCount = LoadBigEndian16(header + 2);
    // The name table header holds format, record count and the offset of its string storage; each
    // 12-byte record after it holds platform, encoding, language, name ID, length and string
    // offset.
    uint64_t stringStart = nameOffset + LoadBigEndian16(header + 4);
    for (uint16_t i = 0; i < recordCount; ++i) {
        uint8_t record[12];
        if (!ReadAt(in, fileSize, nameOffset + 6 + uint64_t{i} * 12, record, sizeof record))
            return {};
        // Only name ID 1, the family name, is wanted; the first such record wins, whatever its
        // platform.
        if (LoadBigEndian16(record + 6) != 1)
            continue;
        uint16_t platformId = LoadBigEndian16(record);
        uint16_t length = LoadBigEndian16(record + 8);
        uint64_t offset = stringStart + LoadBigEndian16(record + 10);
        std::string bytes(length, '\0');
        if (!ReadAt(in, fileSize, offset, bytes.data(), length))
            return {};
        // Macintosh-platform strings are returned as raw bytes; strings from any other platform
        // are read as UTF-16 big-endian.
        if (platformId == 1)
            return bytes;
        std::string text;
        for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
            uint32_t unit = static_cast<uint8_t>(bytes[k]) << 8 | static_cast<uint8_t>(bytes[k + 1]);
            // A high surrogate also skips the unit after it, so a pair such as D83D DE00 yields a
            // single '?'; a lone low surrogate yields '?' by itself. A trailing odd byte is
            // dropped by the loop test.
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                // Characters outside the basic plane have no Windows-1252 form.
                if (unit < 0xDC00)
                    k += 2;
                text += '?';
                continue;
            }
            int byte = platform::UnicodeToCp1252(unit);
            text += byte < 0 ? '?' : static_cast<char>(byte);
        }
        return text;
    }
    return {};
}

} // namespace score
