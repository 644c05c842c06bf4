// Windows-1252, the code page of the texts inside score files, and its
// meeting point with Unicode and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character of one Windows-1252 byte. The five undefined bytes map to the
// C1 control of the same number, as the system's converter does.
char32_t Cp1252ToUnicode(uint8_t byte);

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
int UnicodeToCp1252(char32_t code);

// Appends one character (below U+10000 or above) as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

std::string Cp1252ToUtf8(std::string_view text);

// The Windows-1252 bytes of a UTF-8 text; false when the text is not UTF-8 or
// holds a character the code page lacks.
bool Utf8ToCp1252(std::string_view text, std::string* out);

} // namespace platform
