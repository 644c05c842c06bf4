// Small stateless routines over 8-bit text (the program's own text is UTF-8),
// UTF-16 text and numbers. Upper-casing changes only a to z, whatever the
// locale, so that stored and compared keys never depend on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// First case-insensitive match of `pattern` in `text`, or null. Candidate
// positions step by whole UTF-8 characters. An empty pattern matches at the
// start of a non-empty text.
const char* FindNoCase(const char* text, const char* pattern);

// The value of a hexadecimal digit; other characters give some number 0 to 15.
int HexDigitValue(char c);

// Occurrences of `c` in the text (0 for a missing text).
std::size_t CountChar(const char* text, char c);
std::size_t CountChar(const char16_t* text, char16_t c);

// Copies `source` with its terminator, at most `n` characters; when `n`
// characters were copied without a terminator, one is written at position n,
// so `destination` must hold n + 1 characters.
char* BoundedCopy(char* destination, const char* source, std::size_t n);

// Only a to z change.
char AsciiUpper(char c);
std::string ToUpperString(std::string_view text);

// The key under which purchases of one product compare equal: the first nine
// characters upper-cased (a shorter text whole); null or empty gives "".
std::string NormalizeProductId(const char* text);

// Decodes "%XX" escapes of a file path: escapes of 32 or more become their
// byte; ":" stays only as the second character; other control bytes are dropped.
std::string UrlDecode(std::string_view text);

// The five XML characters replaced by their entities.
std::u16string XmlEscape(std::u16string_view text);
std::string XmlEscape(std::string_view text);

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes are read as Windows-1252 characters,
// so that text from older files never loses a character.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Windows-1252 (the score files' text) to UTF-8, and back with "?" for
// characters the code page lacks.
std::string Windows1252ToUtf8(std::string_view text);
std::string Utf8ToWindows1252(std::string_view text);

// The program's 8-bit text is UTF-8 already: this returns the text as valid
// UTF-8 (invalid bytes read as Windows-1252).
std::string Utf8ToAnsi(std::string_view text);
// 8-bit text to UTF-8 with the XML characters escaped.
std::string AnsiToUtf8Escaped(std::string_view text);

// Revision number of a file or song: 0 for null or empty, the leading decimal
// number when the text holds exactly one ".", else 1.
int ParseRevisionNumber(const char* text);

} // namespace common
