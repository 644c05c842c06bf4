// The program's own fonts, carried inside the program as resources of type
// "TRUETYPE": "MUSICFONT" (Cantrel), "ZEPH" (Zeph) and "ZEPHLORE" (Zephlore).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fonts {

// The bytes of the named font resource, empty when there is none.
std::span<const uint8_t> ProgramFontResource(std::string_view name);

} // namespace fonts
