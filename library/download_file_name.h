// File names for downloaded and stored pieces: the readable name built from
// a score's piece information, and the checks that keep names from outside
// (the service, a score file) to a plain file name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace score {
class MtdFile;
} // namespace score

namespace library {

// Limits of the name's parts, in bytes, each counting the terminator.
inline constexpr std::size_t kFileNameArtistTitleLimit = 48;
inline constexpr std::size_t kFileNameInstrumentLimit = 64;
inline constexpr std::size_t kFileNameKeyLimit = 72;
// The longest product number that may become part of a file name.
inline constexpr std::size_t kMaxProductFileNameLength = 64;
// The longest file name (one path component) the system takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Returned by AppendFileNameWord when nothing was written.
inline constexpr std::size_t kNoWord = std::string_view::npos;

// Adds the first word of `text` (UTF-8) to `name`, first letter upper-cased
// and the others lower-cased (ASCII only), when name plus word stays below
// `limit` bytes. Separators, blanks, punctuation and typographic quotes end
// words; control characters are dropped. Returns the position in `text`
// behind the word, or kNoWord.
std::size_t AppendFileNameWord(std::string& name, std::string_view text, std::size_t limit);
// Adds "-" when the name is shorter than limit - 3 bytes.
void AppendFileNameSeparator(std::string& name, std::size_t limit);

// "Artist-TitleWords-Instrument-Key.mtd" from the score's piece information
// (no folder); the product number when no word could be taken; empty without
// a score or a usable name.
std::string MakeDownloadFileName(const score::MtdFile* score);

// A product number that may stand in a file name: 1 to 64 letters, digits,
// "_" or "-" (ASCII).
bool IsSafeProductFileName(std::string_view productNumber);

// The path with "_" and the product number added to its file name's stem;
// empty when the product number is not safe or the name would be too long.
std::filesystem::path MakeDistinctFileName(const std::filesystem::path& path, std::string_view productNumber);

} // namespace library
