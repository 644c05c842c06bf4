// The program's own fonts: face, file, the name a fonts list shows and the
// resource that carries it. build_fonts.py reads this table too, so the
// fonts the build makes and the names the program looks for stay one list.
#pragma once

#include <cstddef>

struct ProgramFont {
    const char* face;
    const char* fileName;
    const char* displayName;
    const char* resourceName;
};

// The notation font, then the serif and the sans text font.
inline constexpr int kProgramFontCount = 3;
inline constexpr ProgramFont kProgramFonts[kProgramFontCount] = {
    {"Cantrel", "Cantrel.ttf", "Cantrel (TrueType)", "MUSICFONT"},
    {"Zeph", "ZEPH____.ttf", "Zeph (TrueType)", "ZEPH"},
    {"Zephlore", "ZEPHLORE.ttf", "ZephLore (TrueType)", "ZEPHLORE"},
};
inline constexpr int kMusicFontIndex = 0;
inline constexpr int kSerifFontIndex = 1;

// A font resource must be smaller than this.
inline constexpr std::size_t kMaxFontResourceSize = 200704;
