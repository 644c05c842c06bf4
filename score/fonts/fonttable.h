// The score file's font records and the font descriptions built from them,
// and the tests that tell whether a face can be used on this computer.
#pragma once

#include "common/file_names.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace score {

// Charsets of a font description (the Windows values the file's codes map to).
inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kSymbolCharset = 2;
inline constexpr uint8_t kMacCharset = 77;
inline constexpr uint8_t kOemCharset = 255;

// Pitch and family bits of a font description.
inline constexpr uint8_t kFixedPitch = 0x01;
inline constexpr uint8_t kFamilyRoman = 0x10;
inline constexpr uint8_t kFamilySwiss = 0x20;
inline constexpr uint8_t kFamilyModern = 0x30;
inline constexpr uint8_t kFamilyScript = 0x40;
inline constexpr uint8_t kFamilyDecorative = 0x50;

// Bits of a font record's charset byte.
inline constexpr uint8_t kCharsetCodeMask = 0x3F;
inline constexpr uint8_t kFontToTest = 0x40;
inline constexpr uint8_t kFontMissing = 0x80;
// A notation font that had to be replaced.
inline constexpr uint8_t kReplacedNotationFont = 0xC6;

inline constexpr const char* kNotationFace = "Cantrel";
inline constexpr int kMaxFaceLength = 31;
inline constexpr uint8_t kFontRecordSize = 6;

// Where the program keeps font files of its own: the product data folder's fonts folder.
inline constexpr const char* kProductDataFolder = common::file_names::kProductFolder;
inline constexpr const char* kFontsFolder = common::file_names::kFontsFolder;

// One 6-byte font record of the file, fields in host order.
struct FontRecord {
    uint16_t reserved = 0;
    uint8_t nameLength = 0;
    uint8_t charset = 0; // bits 0-5 code, kFontToTest, kFontMissing
    uint8_t reserved2 = 0;
    uint8_t pitchAndFamily = 0;
};

// The "mfnt" chunk as read: records and their face names (Windows-1252 bytes).
struct FontTable {
    std::vector<FontRecord> records;
    std::vector<std::string> names;
};

// A font description with the fields of a Windows LOGFONTA.
struct FontDescription {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[kMaxFaceLength + 1] = {};
};

// Whether a face can be used, and whether one can be added from the
// program's data folders. Tests put in their own.
class FontAvailability {
public:
    virtual ~FontAvailability() = default;
    virtual bool IsUsable(const char* face) = 0;
    virtual bool AddInstalled(const char* face) = 0;
};

// The system's: IsFontUsable and AddInstalledFont.
FontAvailability& SystemFontAvailability();

uint8_t CharsetFromCode(uint8_t charsetByte);
uint8_t PitchAndFamilyFromBits(uint8_t bits);
// The Windows face for a PostScript face name, or `face` itself.
const char* SubstitutePostScriptFace(const char* face);

// Builds one description per record (entry 0 first), updating the records'
// charset bytes as the usability tests decide. Returns 0, or -3 without memory.
int BuildFontDescriptions(FontTable& table, std::vector<FontDescription>& out, FontAvailability& fonts);

// The next record after index `after` that is marked for testing and whose
// face is not usable (marking it missing); its index and face, or -1.
int NextMissingFont(FontTable& table, const std::vector<FontDescription>& descriptions, std::string* face,
                    int after, FontAvailability& fonts);

// True when fontconfig has a scalable font whose family is exactly `face`
// (without regard to case). `face` is Windows-1252 as in the file.
bool IsFontUsable(const char* face);

// Looks for a ".ttf" file of the family `face` in the program's fonts folders
// and adds it to the process's fonts. True when one was found and added.
bool AddInstalledFont(const char* face);

// Adds a font file to the process's fonts; false without a path or when it cannot be added.
bool AddFontAndNotify(const std::filesystem::path& path);

// Looks in `folder` (not below it) for a ".ttf" file whose family name is
// `face`; stores its path in *found.
bool FindFontFile(const std::filesystem::path& folder, const char* face, std::filesystem::path* found);

// The family name (name ID 1) of a TrueType file as Windows-1252 text, or "" when it has none.
std::string ReadTrueTypeFamilyName(const std::filesystem::path& path);

} // namespace score
